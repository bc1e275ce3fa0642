/*
 * Checks how release announcements are read from JSON, written back, and compared with the
 * installed version. Text passes through AppRelease::fromJson, which cleans the version, splits
 * off the build and fills defaults; UpdateService::isNewer then weighs the result against an
 * InstalledVersion. The tables pin the odd inputs, since a saved release has to read back equal to
 * the one first read.
 */
#include "core/errors.h"
#include "update/app_release.h"
#include "update/update_service.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

AppRelease release(const char *json)
{
    return AppRelease::fromJson(Json::parse(json));
}

InstalledVersion installed(const QString &version, qint64 build = 0)
{
    return InstalledVersion{version, build};
}

} // namespace

TEST(VersionComparison, ComparesComponentByComponent)
{
    struct Case
    {
        QString a;
        QString b;
        int expected;
    };
    // A missing component counts as 0, so 1.2 equals 1.2.0, and components compare as numbers, so
    // 1.10 beats 1.9. Letters and signs inside a component drop out: "3-beta4" becomes 34. Text
    // after "+" has no say, and twenty nines, too large for qint64, count as 0.
    const Case cases[] = {
        {u"1.2"_s, u"1.2.0"_s, 0},       {u"1.10"_s, u"1.9"_s, 1},
        {u"2.0"_s, u"1.99.99"_s, 1},     {u"1.9"_s, u"1.10"_s, -1},
        {u"1.2.3-beta4"_s, u"1.2.34"_s, 0}, {u"1.2.x"_s, u"1.2.0"_s, 0},
        {u"1.2.3+9"_s, u"1.2.3+1"_s, 0}, {u""_s, u"0"_s, 0},
        {u"99999999999999999999"_s, u"0"_s, 0}, {u"3"_s, u"2.9.9"_s, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateService::_compare(c.a, c.b), c.expected) << c.a.toStdString() << " vs " << c.b.toStdString();
    EXPECT_EQ(UpdateService::_parts(u"1.2.3-beta4"_s), (QList<qint64>{1, 2, 34}));
    EXPECT_EQ(UpdateService::_parts(u"1.2.x"_s), (QList<qint64>{1, 2, 0}));
}

TEST(VersionComparison, BuildNumbersDecideOnlyBetweenEqualVersionsWithBothBuilds)
{
    struct Case
    {
        const char *json;
        InstalledVersion installed;
        bool newer;
    };
    // The version decides first: 1.3.9 with build 500 loses to 1.4.0 with build 1. For equal
    // versions, build 15 beats 14, but a build of 0 on either side means there is none to compare,
    // so nothing is newer.
    const Case cases[] = {
        {R"({"version":"1.4.1"})", installed(u"1.4.0"_s, 99), true},
        {R"({"version":"1.3.9","build_number":500})", installed(u"1.4.0"_s, 1), false},
        {R"({"version":"1.4.0","build_number":15})", installed(u"1.4.0"_s, 14), true},
        {R"({"version":"1.4.0","build_number":15})", installed(u"1.4.0"_s, 0), false},
        {R"({"version":"1.4.0","build_number":0})", installed(u"1.4.0"_s, 3), false},
        {R"({"version":"1.4.0","build_number":14})", installed(u"1.4.0"_s, 14), false},
        {R"({"version":"v2.0.0"})", installed(u"2.0.0"_s), false},
        {R"({"version":"V2.0.1"})", installed(u"2.0.0"_s), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateService::isNewer(release(c.json), c.installed), c.newer) << c.json;
}

TEST(AppReleaseJson, ReadsVersionAndBuild)
{
    EXPECT_EQ(release(R"({"version":"1.4.0+12"})").buildNumber, 12);
    // With both forms present the build_number key wins: 15 is kept and the 12 from the version
    // text is discarded.
    const AppRelease both = release(R"({"version":" v1.4.0+12 ","build_number":15})");
    EXPECT_EQ(both.version, u"1.4.0"_s);
    EXPECT_EQ(both.buildNumber, 15);
    EXPECT_EQ(both.displayVersion(), u"1.4.0+15"_s);
    EXPECT_EQ(release(R"({"version":"1.4.0+abc"})").buildNumber, 0);
    EXPECT_EQ(release(R"({"version":"1.4.0+abc"})").displayVersion(), u"1.4.0"_s);
    EXPECT_EQ(release(R"({"version":3})").version, u"3"_s);
    // A fraction is cut, not rounded: 7.9 gives 7.
    EXPECT_EQ(release(R"({"version":"1.0","build_number":7.9})").buildNumber, 7);
}

TEST(AppReleaseJson, DefaultsForAbsentOrNullKeys)
{
    // A null key counts as an absent one. The default of mandatory is true, so a release that
    // leaves it out is mandatory.
    const AppRelease r = release(R"({"version":"1.0","mandatory":null,"size":null,"notes":null})");
    EXPECT_EQ(r.application, u""_s);
    EXPECT_TRUE(r.mandatory);
    EXPECT_FALSE(r.urgent);
    EXPECT_EQ(r.urgentCountdownSeconds, 60);
    EXPECT_EQ(r.size, 0);
    EXPECT_FALSE(r.notes.has_value());
    EXPECT_FALSE(r.publishedAt.has_value());
}

TEST(AppReleaseJson, WrongTypesFailTheWholeReading)
{
    // Numbers in quotes are not converted, and a number has to fit qint64: 18446744073709551615
    // and 9223372036854775808 both lie above its maximum, the second by just one. One bad key
    // rejects the release instead of falling back to a default.
    for (const char *json : {R"({"version":"1","size":"12"})", R"({"version":"1","notes":5})",
                             R"({"version":"1","urgent":"true"})", R"({"version":"1","size":1e300})",
                             R"({"version":"1","url":[]})", R"({"version":"1","build_number":"3"})",
                             R"({"version":"1","size":18446744073709551615})",
                             R"({"version":"1","urgent_countdown_seconds":9223372036854775808})"}) {
        EXPECT_THROW(release(json), InvalidDataError) << json;
    }
}

TEST(AppReleaseJson, ToJsonRoundTripsInKeyOrder)
{
    const AppRelease r = release(R"({"application":"zanto","platform":"windows","version":"v1.4.0+15",
        "url":"https://h/x.exe","sha256":"AB","mandatory":false,"urgent":true,
        "urgent_countdown_seconds":30,"notes":"n","size":42,"published_at":"2026-03-05T10:00:00Z"})");
    const Json json = r.toJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"application", "platform", "version", "build_number", "url",
                                              "sha256", "mandatory", "urgent", "urgent_countdown_seconds",
                                              "notes", "size", "published_at"}));
    // The saved version has lost its "v" and its "+15"; the build now lives under its own key.
    EXPECT_EQ(json["version"], "1.4.0");
    EXPECT_EQ(json["build_number"], 15);
    EXPECT_EQ(AppRelease::fromJson(json), r);
    const AppRelease bare = release(R"({"version":"2"})");
    EXPECT_TRUE(bare.toJson()["notes"].is_null());
    EXPECT_EQ(AppRelease::fromJson(bare.toJson()), bare);
}

TEST(AppReleaseJson, EveryVersionTextReadsBackAsItselfFromTheSavedForm)
{
    struct Case
    {
        const char *json;
        QString version;
        qint64 build;
    };
    // One leading "v" is removed, so "vv1.0" gives "v1.0", and the text is cut at the first "+".
    // In "1.4.0+12+3" the rest, "12+3", is no number, so the build is 0. The object is first
    // turned into text and then cut at its "+" in the same way.
    const Case cases[] = {
        {R"({"version":"1.4.0"})", u"1.4.0"_s, 0},
        {R"({"version":"v1.4.0+15"})", u"1.4.0"_s, 15},
        {R"({"version":"1.4.0 +15"})", u"1.4.0"_s, 15},
        {R"({"version":"v 1.4.0"})", u"1.4.0"_s, 0},
        {R"({"version":" V 2.0 + 3 "})", u"2.0"_s, 3},
        {R"({"version":"vv1.0"})", u"v1.0"_s, 0},
        {R"({"version":"Vv1.0+2"})", u"v1.0"_s, 2},
        {R"({"version":"vv"})", u"v"_s, 0},
        {R"({"version":"+15"})", u""_s, 15},
        {R"({"version":"1.4.0+12+3"})", u"1.4.0"_s, 0},
        {R"({"version":"1.0\u0000x"})", u"1.0"_s + QChar(0) + u"x"_s, 0},
        {R"({"version":{"v":"1+2"}})", u"{\"v\":\"1"_s, 0},
        {R"({"version":"1.4.0","build_number":-2})", u"1.4.0"_s, -2},
        {R"({"build_number":7})", u""_s, 7},
    };
    for (const Case &c : cases) {
        // A version such as "v1.0" is the hard case: read again as plain text it would lose its
        // "v", so the saved form has to preserve it.
        const AppRelease read = release(c.json);
        EXPECT_EQ(read.version, c.version) << c.json;
        EXPECT_EQ(read.buildNumber, c.build) << c.json;
        // As the sidecar beside an installer keeps it: written as text, read again.
        EXPECT_EQ(AppRelease::fromJson(Json::parse(read.toJson().dump())), read) << c.json;
    }
    // As earlier builds saved those versions: still read, without the stray blank.
    EXPECT_EQ(release(R"({"version":"1.4.0 ","build_number":15})").displayVersion(), u"1.4.0+15"_s);
    EXPECT_EQ(release(R"({"version":" 1.4.0","build_number":0})").version, u"1.4.0"_s);
}

TEST(InstalledVersionText, ReadsVersionAndBuild)
{
    EXPECT_EQ(InstalledVersion::parse(u"0.5.50+167"_s), installed(u"0.5.50"_s, 167));
    EXPECT_EQ(InstalledVersion::parse(u" v1.2 "_s), installed(u"1.2"_s, 0));
    EXPECT_EQ(InstalledVersion::parse(u"1.2+x"_s), installed(u"1.2"_s, 0));
}

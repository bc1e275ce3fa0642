/*
 * Checks how single members are read from JSON that comes from outside. The strict readers for
 * texts, flags, lists and objects treat a missing or null member as absent, but throw
 * InvalidDataError for a wrong type, with a message naming the source and the member. The tests
 * turn each answer or failure into one text through the outcome helper, so one table can hold both
 * kinds of result. The last test covers the lenient text reader, which gives none where the strict
 * one would throw.
 */
#include "core/errors.h"
#include "core/outside_json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The reader's answer as text, or the message of its failure.
template<typename Read>
QString outcome(Read read)
{
    // Only InvalidDataError becomes text. Another exception passes through and fails the test, so
    // a wrong failure type is not mistaken for a refusal.
    try {
        return read();
    } catch (const InvalidDataError &error) {
        return u"failed: "_s + error.message();
    }
}

} // namespace

TEST(OutsideJson, ATextIsReadOrRefusedNamingWhereItCameFrom)
{
    struct Case
    {
        const char *json;
        QString expected;
    };
    // The rows go from texts to absent members to wrong types. A document that is itself a list or
    // a text counts as having no such member, while a member of the wrong type is refused.
    const Case cases[] = {
        {R"({"name":"Fès « centre »"})", u"Fès « centre »"_s},
        {R"({"name":""})", u"text: "_s},
        {R"({})", u"none"_s},
        {R"({"name":null})", u"none"_s},
        {R"(["name"])", u"none"_s},
        {R"("name")", u"none"_s},
        {R"({"name":3})", u"failed: Server data: \"name\" is not a text."_s},
        {R"({"name":true})", u"failed: Server data: \"name\" is not a text."_s},
        {R"({"name":["x"]})", u"failed: Server data: \"name\" is not a text."_s},
        {R"({"name":{"fr":"x"}})", u"failed: Server data: \"name\" is not a text."_s},
    };
    for (const Case &c : cases) {
        const Json object = Json::parse(c.json);
        const QString got = outcome([&] {
            const std::optional<QString> text = outsideText(object, "name", "Server data");
            if (!text)
                return u"none"_s;
            // An empty text gets a marker of its own, so the table can tell a member that is
            // present but empty from one that is absent.
            return text->isEmpty() ? u"text: "_s : *text;
        });
        EXPECT_EQ(got, c.expected) << c.json;
    }
}

TEST(OutsideJson, AFlagIsReadOrRefusedAndAbsentGivesTheFallback)
{
    struct Case
    {
        const char *json;
        bool fallback;
        QString expected;
    };
    // The first two rows use a fallback opposite to the stored flag, so the result can only come
    // from the JSON. The empty object is read with both fallbacks. Neither the text "true" nor the
    // number 1 is converted to a flag.
    const Case cases[] = {
        {R"({"urgent":true})", false, u"true"_s},
        {R"({"urgent":false})", true, u"false"_s},
        {R"({})", true, u"true"_s},
        {R"({})", false, u"false"_s},
        {R"({"urgent":null})", true, u"true"_s},
        {R"([true])", false, u"false"_s},
        {R"({"urgent":"true"})", false, u"failed: Release: \"urgent\" is not a boolean."_s},
        {R"({"urgent":1})", true, u"failed: Release: \"urgent\" is not a boolean."_s},
    };
    for (const Case &c : cases) {
        const Json object = Json::parse(c.json);
        const QString got = outcome([&] {
            return outsideFlag(object, "urgent", c.fallback, "Release") ? u"true"_s : u"false"_s;
        });
        EXPECT_EQ(got, c.expected) << c.json << " fallback " << c.fallback;
    }
}

// A list or an object member, refused by a source named at the time of the read (a call's method
// and path, an entry's place in a request).
TEST(OutsideJson, AListOrAnObjectIsReadOrRefusedNamingWhereItCameFrom)
{
    struct Case
    {
        const char *json;
        // Both readers get the same JSON, so a part that one accepts is refused by the other, and
        // a text or a number is refused by both.
        QString list;
        QString object;
    };
    const Case cases[] = {
        {R"({"part":[1,"a"]})", u"[1,\"a\"]"_s, u"failed: GET /staff/5: \"part\" is not an object."_s},
        {R"({"part":{"a":1}})", u"failed: operations[2]: \"part\" is not a list."_s, u"{\"a\":1}"_s},
        {R"({"part":[]})", u"[]"_s, u"failed: GET /staff/5: \"part\" is not an object."_s},
        {R"({})", u"none"_s, u"none"_s},
        {R"({"part":null})", u"none"_s, u"none"_s},
        {R"([{"part":[]}])", u"none"_s, u"none"_s},
        {R"({"part":"[]"})", u"failed: operations[2]: \"part\" is not a list."_s,
         u"failed: GET /staff/5: \"part\" is not an object."_s},
        {R"({"part":0})", u"failed: operations[2]: \"part\" is not a list."_s,
         u"failed: GET /staff/5: \"part\" is not an object."_s},
    };
    // The readers return a pointer, and null stands for an absent member. An empty list is
    // therefore "[]" and not "none".
    const auto dumped = [](const Json *value) { return value ? fromStd(value->dump()) : u"none"_s; };
    for (const Case &c : cases) {
        const Json object = Json::parse(c.json);
        // The source is put together at run time and gives "operations[2]", the text the refusal
        // must start with.
        const QString entry = u"operations[%1]"_s.arg(2);
        EXPECT_EQ(outcome([&] { return dumped(outsideList(object, "part", entry)); }).toStdString(),
                  c.list.toStdString())
            << c.json;
        EXPECT_EQ(outcome([&] { return dumped(outsideObject(object, "part", u"GET /staff/5"_s)); }).toStdString(),
                  c.object.toStdString())
            << c.json;
    }
}

// The lenient read of a text member: none for anything but a map holding a text there, never a
// failure, so a reader of a malformed map goes on with its fallback.
TEST(JsonStringMember, ATextIsReadAndAnythingElseIsNone)
{
    const Json map = Json::parse(R"({"name": "Amal", "empty": "", "number": 7, "null": null,
                                     "list": ["Amal"], "map": {"name": "Amal"}, "flag": true})");
    // The values refer into the map above, which must outlive this table. The last three rows ask
    // a list, a text and a null for a member, where a plain lookup by key would not work.
    const struct
    {
        const Json &value;
        const char *key;
        // An optional keeps the empty text apart from none: "empty" must give a held text of
        // length zero.
        std::optional<QString> expected;
    } cases[] = {
        {map, "name", u"Amal"_s},
        {map, "empty", u""_s},
        {map, "number", std::nullopt},
        {map, "null", std::nullopt},
        {map, "list", std::nullopt},
        {map, "map", std::nullopt},
        {map, "flag", std::nullopt},
        {map, "absent", std::nullopt},
        {map.at("list"), "name", std::nullopt},
        {map.at("name"), "name", std::nullopt},
        {map.at("null"), "name", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jsonString(c.value, c.key), c.expected) << c.key << " of " << c.value.dump();
}

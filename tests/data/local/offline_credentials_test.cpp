/*
 * Exercises a store that remembers staff objects by credential, from key derivation up to the
 * limit on the whole store's size. A credential is a mode, an identifier and an optional secret,
 * matched after normalising; remember files a staff object under it and find returns that object
 * for an equivalent credential. toText and fromText carry the records as one JSON object with
 * 64-character names, and the tests use that text to inspect records and to plant bad ones. Each
 * test fills its own store, sharing only the fixed time and the staff helper.
 */
#include "data/local/offline_credentials.h"

#include <gtest/gtest.h>

#include <set>

using namespace Qt::StringLiterals;

namespace {

// Fixed and in UTC, so the stored text can be compared exactly: it must read 2024-05-01T12:00:00Z
// whatever the machine's time zone.
const QDateTime kSavedAt = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// The name can be overridden because the size test uses it to make records as large as it needs.
Json staff(int id, const std::string &name = "Amina")
{
    return Json{{"id", id}, {"name", name}, {"role", "cashier"}};
}

} // namespace

TEST(OfflineCredentialsTest, DerivationIsPbkdf2Sha256)
{
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256("passwd", "salt", 1 round).
    EXPECT_EQ(OfflineCredentials::derive("passwd", "salt", 1).toHex(),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
    // The vector above uses a single round, so the round count for real records needs its own
    // lower bound.
    EXPECT_GE(OfflineCredentials::kRounds, 100000);
}

TEST(OfflineCredentialsTest, CredentialTextNormalisesModeIdentifierAndSecret)
{
    // The literal is split because \0 followed by 1234 would be read as the octal escape \012. The
    // length is explicit because of the embedded zero bytes: 3 + 1 + 4 + 1 = 9, the last being the
    // separator before an absent secret.
    const QByteArray expected = QByteArray("pin\0""1234\0", 9);
    EXPECT_EQ(OfflineCredentials::credentialText(u" PIN "_s, u" 1234 "_s, std::nullopt), expected);
    EXPECT_EQ(OfflineCredentials::credentialText(u"pin"_s, u"1234"_s, u"   "_s), expected);
    // Mode and identifier lose their case, while the secret is trimmed but stays "Pw". The length
    // is 8 + 1 + 16 + 1 + 2 = 28.
    EXPECT_EQ(OfflineCredentials::credentialText(u"password"_s, u" Amina@Example.MA"_s, u" Pw "_s),
              QByteArray("password\0amina@example.ma\0Pw", 28));
}

TEST(OfflineCredentialsTest, StoredRecordsHoldNoPlainOrBareDigestOfTheCredential)
{
    OfflineCredentials credentials;
    ASSERT_TRUE(credentials.remember(u"password"_s, u"amina@example.ma"_s, u"S3cret-Pass"_s,
                                     staff(7), kSavedAt));
    // Same secret as the first record, so a salt shared between records would show up in the set
    // below.
    ASSERT_TRUE(credentials.remember(u"password"_s, u"omar@example.ma"_s, u"S3cret-Pass"_s,
                                     staff(8), kSavedAt));
    const QString text = credentials.toText();
    EXPECT_FALSE(text.contains(u"S3cret-Pass"_s));
    const Json stored = Json::parse(toStd(text));
    ASSERT_EQ(stored.size(), 2u);
    std::set<std::string> salts;
    for (const auto &[name, record] : stored.items()) {
        EXPECT_EQ(name.size(), 64u);
        EXPECT_EQ(record["rounds"], OfflineCredentials::kRounds);
        EXPECT_EQ(record["saved_at"], "2024-05-01T12:00:00Z");
        salts.insert(record["salt"].get<std::string>());
    }
    EXPECT_EQ(salts.size(), 2u) << "every record has a salt of its own";
}

TEST(OfflineCredentialsTest, LookupFollowsModeIdentifierAndSecretRules)
{
    OfflineCredentials credentials;
    ASSERT_TRUE(credentials.remember(u"pin"_s, u"1234"_s, std::nullopt, staff(1), kSavedAt));
    ASSERT_TRUE(credentials.remember(u"password"_s, u"Amina@Example.ma"_s, u"Pw0rd"_s, staff(2),
                                     kSavedAt));
    // Round trip through the stored text, as the repository does.
    const auto loaded = OfflineCredentials::fromText(credentials.toText());
    ASSERT_EQ(loaded.size(), 2);

    struct Case
    {
        QString mode;
        QString identifier;
        std::optional<QString> secret;
        std::optional<int> staffId;
    };
    // Near misses sit beside the matches: a PIN with an extra secret, a PIN tried under the
    // password mode, and a secret differing only in case must all find nothing.
    const Case cases[] = {
        {u"pin"_s, u"1234"_s, std::nullopt, 1},
        {u"PIN"_s, u" 1234 "_s, u"  "_s, 1},
        {u"pin"_s, u"12345"_s, std::nullopt, std::nullopt},
        {u"pin"_s, u"1234"_s, u"x"_s, std::nullopt},
        {u"password"_s, u"1234"_s, std::nullopt, std::nullopt},
        {u"password"_s, u" amina@example.MA "_s, u"Pw0rd"_s, 2},
        {u"Password"_s, u"amina@example.ma"_s, u" Pw0rd "_s, 2},
        {u"password"_s, u"amina@example.ma"_s, u"pw0rd"_s, std::nullopt},
        {u"password"_s, u"amina@example.ma"_s, std::nullopt, std::nullopt},
        {u"pin"_s, u"amina@example.ma"_s, u"Pw0rd"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto found = loaded.find(c.mode, c.identifier, c.secret);
        SCOPED_TRACE(QString(c.mode + u'/' + c.identifier).toStdString());
        // Stops the test at the first mismatch, which also keeps the dereferences below from
        // touching an empty optional.
        ASSERT_EQ(found.has_value(), c.staffId.has_value());
        if (found) {
            EXPECT_EQ((*found)["id"], *c.staffId);
        }
    }
}

TEST(OfflineCredentialsTest, SameCredentialKeepsOnlyTheLatestStaff)
{
    OfflineCredentials credentials;
    ASSERT_TRUE(credentials.remember(u"pin"_s, u"1234"_s, std::nullopt, staff(1), kSavedAt));
    // The leading space is trimmed, so this is the same credential and must replace staff 1 rather
    // than add a record.
    ASSERT_TRUE(credentials.remember(u"pin"_s, u" 1234"_s, std::nullopt, staff(2), kSavedAt));
    EXPECT_EQ(credentials.size(), 1);
    EXPECT_EQ((*credentials.find(u"pin"_s, u"1234"_s, std::nullopt))["id"], 2);
}

TEST(OfflineCredentialsTest, OldestRecordsGiveWayToStayWithinTheStoreLimit)
{
    OfflineCredentials credentials;
    const std::string padding(300, 'x');
    // Twelve names of 300 characters take 3,600 bytes before any other field. All records share
    // one saved time, so the expected order of removal is that of remembering: 1000 goes first and
    // 1011 stays.
    const int total = 12;
    for (int i = 0; i < total; ++i)
        ASSERT_TRUE(credentials.remember(u"pin"_s, QString::number(1000 + i), std::nullopt,
                                         staff(i, padding), kSavedAt));
    EXPECT_LE(credentials.toText().toUtf8().size(), OfflineCredentials::kMaxStoredBytes);
    EXPECT_LT(credentials.size(), total);
    EXPECT_GT(credentials.size(), 1);
    EXPECT_FALSE(credentials.find(u"pin"_s, u"1000"_s, std::nullopt).has_value());
    EXPECT_TRUE(credentials.find(u"pin"_s, QString::number(1000 + total - 1), std::nullopt));

    // A record that could never fit is refused and the others stay.
    const int before = credentials.size();
    EXPECT_FALSE(credentials.remember(u"pin"_s, u"9999"_s, std::nullopt,
                                      staff(99, std::string(3000, 'y')), kSavedAt));
    EXPECT_EQ(credentials.size(), before);
}

TEST(OfflineCredentialsTest, MalformedTextAndCorruptRecordsAreIgnored)
{
    OfflineCredentials good;
    ASSERT_TRUE(good.remember(u"pin"_s, u"1234"_s, std::nullopt, staff(1), kSavedAt));
    // Starting from a record the store wrote itself lets most entries below differ from a valid
    // one in a single field, so each tests one check.
    Json stored = Json::parse(toStd(good.toText()));
    const std::string validName = stored.begin().key();
    Json record = stored.begin().value();

    Json mixed = Json::object();
    mixed[validName] = record;
    Json noStaff = record;
    noStaff["staff"] = "not an object";
    mixed[std::string(64, 'a')] = noStaff;
    Json badSalt = record;
    badSalt["salt"] = "***";
    mixed[std::string(64, 'b')] = badSalt;
    Json fewRounds = record;
    fewRounds["rounds"] = 1;
    mixed[std::string(64, 'c')] = fewRounds;
    Json hugeRounds = record;
    // Still fits a signed 32-bit integer, so the refusal has to come from a limit on the count,
    // not from a failed conversion.
    hugeRounds["rounds"] = 2000000000;
    mixed[std::string(64, 'd')] = hugeRounds;
    // The reverse case: the record is sound and only its name has the wrong form.
    mixed["not-a-digest"] = record;
    // An unsalted record of an older version: a bare SHA-256 name and no salt.
    mixed[std::string(64, 'e')] = Json{{"staff", staff(5)}, {"saved_at", "2023-01-01T00:00:00Z"}};
    mixed[std::string(64, 'f')] = 42;

    const auto loaded = OfflineCredentials::fromText(fromStd(mixed.dump()));
    // Of the eight entries only the untouched one survives; a bad neighbour must not cost the
    // valid record.
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_EQ((*loaded.find(u"pin"_s, u"1234"_s, std::nullopt))["id"], 1);

    // Some of these parse as JSON but are not objects, others do not parse at all. Both must give
    // an empty store that can still remember.
    for (const QString &text : {u""_s, u"not json"_s, u"[]"_s, u"\"text\""_s, u"{\"a\":"_s}) {
        auto credentials = OfflineCredentials::fromText(text);
        EXPECT_EQ(credentials.size(), 0) << text.toStdString();
        EXPECT_TRUE(credentials.remember(u"pin"_s, u"1"_s, std::nullopt, staff(3), kSavedAt));
        EXPECT_EQ(credentials.size(), 1);
    }
}

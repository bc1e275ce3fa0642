/*
 * Drives the language choice and the offline confirmation through a FakePrompter, which records
 * what was asked and gives back queued answers, so no real dialog is needed. The language tests
 * follow an answer from the prompter into the stored setting, the texts and the layout direction.
 * That direction belongs to the whole application, so it is set before each case and put back at
 * the end.
 */
#include "data/local/settings_repository.h"
#include "support/await.h"
#include "support/fake_prompter.h"
#include "support/shell_fixture.h"
#include "ui/language_dialog.h"
#include "ui/offline_mode_dialog.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(LanguageDialog, OffersTheFourCodesWithTheCurrentOneSelected)
{
    ShellFixture f;
    ServiceContainer::Overrides overrides;
    overrides.locale = u"en"_s;
    ServiceContainer &services = f.makeServices(overrides);
    FakePrompter prompter;
    await(showLanguageDialog(prompter, services));
    ASSERT_EQ(prompter.picks.size(), 1u);
    const PickRequest &asked = prompter.picks.front();
    EXPECT_EQ(asked.options, (QStringList{u"FR"_s, u"AR"_s, u"EN"_s, u"ES"_s}));
    // The selection is a zero-based index into the options, so 2 is EN, the locale set above.
    EXPECT_EQ(asked.selected, 2);
    EXPECT_EQ(asked.title, u"Language"_s);
    EXPECT_EQ(asked.confirmText, services.strings().save());
}

TEST(LanguageDialog, SavingStoresAndSwitchesTextsAndDirectionCancellingChangesNothing)
{
    struct Case
    {
        const char *name;
        // The index of the picked row: 0 is FR, 1 AR and 3 ES. No value stands for a cancelled
        // dialog, after which nothing may be stored.
        std::optional<int> answer;
        std::optional<QString> stored;
        QString locale;
        Qt::LayoutDirection direction;
    };
    const std::vector<Case> cases = {
        {"save without touching a row stores the current language", 0, u"fr"_s, u"fr"_s, Qt::LeftToRight},
        {"arabic turns right to left", 1, u"ar"_s, u"ar"_s, Qt::RightToLeft},
        {"spanish", 3, u"es"_s, u"es"_s, Qt::LeftToRight},
        {"cancel", std::nullopt, std::nullopt, u"fr"_s, Qt::LeftToRight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The Arabic case leaves the application right to left, and the cases after it expect to
        // start from left to right.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        ShellFixture f;
        ServiceContainer &services = f.makeServices();
        QSignalSpy switched(&services, &ServiceContainer::localeChanged);
        FakePrompter prompter;
        prompter.pickAnswers.push_back(c.answer);
        await(showLanguageDialog(prompter, services));
        EXPECT_EQ(await(services.settings().locale()), c.stored);
        EXPECT_EQ(services.locale(), c.locale);
        EXPECT_EQ(services.strings().languageCode(), c.locale);
        EXPECT_EQ(QGuiApplication::layoutDirection(), c.direction);
        // Saving French while already in French stores it but changes no locale, so the signal
        // stays silent.
        EXPECT_EQ(switched.count(), c.locale == u"fr"_s ? 0 : 1);
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(OfflineModeConfirmation, OnlyAnExplicitConfirmGivesTrue)
{
    const std::vector<std::pair<std::optional<bool>, bool>> cases = {
        {true, true}, {false, false}, {std::nullopt, false}};
    for (const auto &[answer, expected] : cases) {
        FakePrompter prompter;
        // For the case without an answer nothing is queued, and the confirmation must then come
        // out as false.
        if (answer)
            prompter.confirmAnswers.push_back(*answer);
        const AppStrings strings = AppStrings::of(u"fr"_s);
        EXPECT_EQ(await(confirmOfflineMode(prompter, strings)), expected);
        ASSERT_EQ(prompter.confirms.size(), 1u);
        EXPECT_EQ(prompter.confirms.front().title, u"Passer hors ligne"_s);
        EXPECT_EQ(prompter.confirms.front().confirmText, u"Valider"_s);
        EXPECT_EQ(prompter.confirms.front().cancelText, u"Annuler"_s);
    }
}

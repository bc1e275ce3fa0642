#include "ui/language_listener.h"

#include "i18n/app_strings.h"
#include "providers.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/retranslatable.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An open page as the language change sees it: it counts the times it was asked to re-read.
class CountingPage final : public QWidget, public Retranslatable
{
public:
    void retranslate() override { ++retranslations; }
    int retranslations = 0;
};

// A container of its own (no database is opened: the language needs none), with the widget
// state a language reaches reset around it.
class LanguageListenerTest : public ::testing::Test
{
protected:
    static constexpr char16_t kUntouched[] = u"untouched";

    TempDataDir dir;
    MemorySecureStore secrets;
    CountingPage page;
    AppBar bar;

    void SetUp() override
    {
        LanguageDirection::apply(Qt::LeftToRight);
        AppBar::setDefaultBackText(QString::fromUtf16(kUntouched));
        page.retranslations = 0;
    }
    void TearDown() override
    {
        LanguageDirection::apply(Qt::LeftToRight);
        AppBar::setDefaultBackText(AppStrings::of(u"fr"_s).close());
    }

    ServiceContainer::Overrides overrides(const QString &locale)
    {
        ServiceContainer::Overrides values;
        values.secureStore = &secrets;
        values.locale = locale;
        return values;
    }
    // The back control's name of a bar whose page names none: the default back text.
    std::string defaultBackText()
    {
        bar.retranslate();
        return bar.backButton()->accessibleName().toStdString();
    }
};

} // namespace

// The container stands below the screens: setting its language tells its listeners and changes
// no widget by itself.
TEST_F(LanguageListenerTest, TheContainerAloneChangesNoWidget)
{
    ServiceContainer services(overrides(u"ar"_s));
    QSignalSpy set(&services, &ServiceContainer::languageSet);
    QSignalSpy changed(&services, &ServiceContainer::localeChanged);
    services.setLocale(u"fr"_s);
    services.setLocale(u"ar"_s);

    EXPECT_EQ(services.strings().languageCode(), u"ar"_s);
    EXPECT_EQ(set.count(), 2);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(page.retranslations, 0);
    EXPECT_EQ(defaultBackText(), QString::fromUtf16(kUntouched).toStdString());
}

// Installed, the UI's listener does what setting the language always did: the back text of the
// container's language at once, then at every setting (a repeated one included) the direction,
// the open pages' texts and the back text.
TEST_F(LanguageListenerTest, InstalledItTurnsTheDirectionAndTheTexts)
{
    ServiceContainer services(overrides(u"es"_s));
    LanguageListener::install(services);
    LanguageListener::install(services);
    EXPECT_EQ(defaultBackText(), AppStrings::of(u"es"_s).close().toStdString());
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight) << "the root view sets the first direction";
    EXPECT_EQ(page.retranslations, 0);

    struct Step
    {
        QString locale;
        Qt::LayoutDirection direction;
        int retranslations;
    };
    const Step steps[] = {
        {u"ar"_s, Qt::RightToLeft, 1},
        {u"ar"_s, Qt::RightToLeft, 2},
        {u"en"_s, Qt::LeftToRight, 3},
        {u"fr"_s, Qt::LeftToRight, 4},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.locale.toStdString());
        services.setLocale(step.locale);
        EXPECT_EQ(QGuiApplication::layoutDirection(), step.direction);
        EXPECT_EQ(page.retranslations, step.retranslations) << "installed twice, it still runs once";
        EXPECT_EQ(defaultBackText(), AppStrings::of(step.locale).close().toStdString());
    }
}

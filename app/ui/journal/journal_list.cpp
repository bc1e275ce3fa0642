/*
 * Shows the journal as one of three stacked pages: the list, an empty message or a busy ring.
 * showLoading puts up the ring and remembers which control had the focus; showRows updates the
 * model, brings the view up to date, picks the page and gives the focus back. As the view's
 * delegate, this object makes a row widget for a kind, fills it from the model and clears it on
 * release. The tiles' requests are passed on through this object's own signals, so its user needs
 * no connection to single tiles.
 */
#include "journal_list.h"

#include "journal_tiles.h"

#include "ui/kit/busy_ring.h"
#include "ui/kit/divider.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/row_widgets.h"

#include <QApplication>
#include <QFrame>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

JournalList::JournalList(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"journalList"_s);
    _stack = new QStackedLayout(this);

    _view = new WidgetListView(this);
    _view->setObjectName(u"journalListView"_s);
    _view->widget()->setObjectName(u"journalListContent"_s);
    _view->setListMargins(QMargins(12, 8, 12, 8));
    _view->setRowSpacing(4);
    // KeyRole identifies a line, and the tile lookups below go by that key; KindRole is the number
    // that create() switches on.
    _view->setModel(&_model, JournalListModel::KeyRole, JournalListModel::KindRole);
    _view->setDelegate(this);
    _stack->addWidget(_view);

    _emptyPage = new QWidget(this);
    auto *emptyColumn = new QVBoxLayout(_emptyPage);
    emptyColumn->setContentsMargins(12, 8, 12, 8);
    emptyColumn->setSpacing(4);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new IconView(Icon::History, Theme::onSurfaceVariant(), Theme::largeIconSize, _emptyPage), 0,
                           Qt::AlignHCenter);
    _empty = PlainLabel::create(QString(), _emptyPage, u"journalEmpty"_s);
    _empty->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(_empty);
    emptyColumn->addStretch(1);
    _stack->addWidget(_emptyPage);

    _loading = new QWidget(this);
    auto *loadingColumn = new QVBoxLayout(_loading);
    QWidget *ring = busyRing(_loading, 40);
    ring->setObjectName(u"journalProgress"_s);
    loadingColumn->addWidget(ring, 0, Qt::AlignCenter);
    _stack->addWidget(_loading);
    // The ring is the first page, so isLoading() holds from construction until the first
    // showRows().
    _stack->setCurrentWidget(_loading);
}

// Left to the QWidget destructor, the view would outlive _model, because members are destroyed
// before the base class deletes the child widgets.
JournalList::~JournalList()
{
    // The view's widgets go before the model and the delegate they were made by.
    delete _view;
}

void JournalList::showRows(const JournalListInputs &inputs, const QString &emptyText)
{
    _model.update(inputs);
    _empty->setText(emptyText);
    // The lines are in place when this returns: a tap or an assistive tool acts on what it sees.
    _view->updateNow();
    // Section titles and rules count as rows too, so the empty page appears only when the model
    // has no row of any kind.
    QWidget *page = _model.rowCount() > 0 ? static_cast<QWidget *>(_view) : _emptyPage;
    if (_stack->currentWidget() != page)
        _stack->setCurrentWidget(page);

    // Both fields are emptied as they are read, so a remembered focus is given back at most once
    // and a later update without a load leaves the focus alone.
    const QString key = std::exchange(_focusKey, QString());
    const QPointer<QWidget> focused = std::exchange(_focusWidget, nullptr);
    QWidget *line = key.isEmpty() ? nullptr : _view->widgetFor(key);
    // The QPointer is null if the control was destroyed during the load. The ancestor test refuses
    // a control that no longer belongs to the remembered line, and isVisibleTo refuses one that
    // has been hidden within it. This comes after the page switch, when the list is the current
    // page again.
    if (focused && line && line->isAncestorOf(focused) && focused->isVisibleTo(line))
        focused->setFocus(Qt::OtherFocusReason);
}

void JournalList::showLoading()
{
    // A second call while the ring is already up skips this block, so the focus remembered by the
    // first call is kept.
    if (_stack->currentWidget() == _view) {
        _focusKey = _view->focusedKey();
        if (!_focusKey.isEmpty()) {
            _focusWidget = QApplication::focusWidget();
            // Hiding a focused control would hand the focus on as a Tab press does, and a search
            // field taking it that way opens the keys.
            _focusWidget->clearFocus();
        }
    }
    if (_stack->currentWidget() != _loading)
        _stack->setCurrentWidget(_loading);
}

bool JournalList::isLoading() const
{
    return _stack->currentWidget() == _loading;
}

JournalSessionTile *JournalList::sessionTile(qint64 sessionId)
{
    // Brings the view up to date first, so the key is looked up among the model's current rows.
    // The cast turns a missing line into null.
    _view->updateNow();
    return qobject_cast<JournalSessionTile *>(_view->scrollTo(JournalListModel::keyOfSession(sessionId)));
}

JournalDayTile *JournalList::dayTile(qint64 dayId)
{
    _view->updateNow();
    return qobject_cast<JournalDayTile *>(_view->scrollTo(JournalListModel::keyOfDay(dayId)));
}

// Does not call updateNow() or scrollTo(), so asking for a tile leaves the list as it is.
JournalSessionTile *JournalList::builtSessionTile(qint64 sessionId) const
{
    return qobject_cast<JournalSessionTile *>(_view->widgetFor(JournalListModel::keyOfSession(sessionId)));
}

QWidget *JournalList::create(int kind, QWidget *parent)
{
    // The connections are made here and not in bind(), because a widget bound to several rows in
    // turn would collect one connection per bind and emit each request several times.
    switch (kind) {
    case JournalListModel::SessionKind: {
        auto *tile = new JournalSessionTile(parent);
        connect(tile, &JournalSessionTile::openRequested, this, &JournalList::openRequested);
        connect(tile, &JournalSessionTile::toggleRequested, this, &JournalList::toggleRequested);
        connect(tile, &JournalSessionTile::printRequested, this, &JournalList::printRequested);
        connect(tile, &JournalSessionTile::closeRequested, this, &JournalList::closeRequested);
        return tile;
    }
    case JournalListModel::DayKind: {
        auto *tile = new JournalDayTile(parent);
        connect(tile, &JournalDayTile::printRequested, this, &JournalList::printDayRequested);
        connect(tile, &JournalDayTile::closeRequested, this, &JournalList::closeDayRequested);
        return tile;
    }
    case JournalListModel::RuleKind:
        // The thickness given here is only a start; bind() sets the height from the row.
        return divider(parent, 1);
    default:
        // Section titles come through the default branch with no text yet; bind() gives the label
        // its text and object name.
        return rowText({}, parent, {}, Theme::TextRole::RowTitle);
    }
}

void JournalList::bind(QWidget *widget, const QModelIndex &index)
{
    // The static casts are unchecked and rely on create() having built the widget for the same
    // kind of row. The std::get in the last branch throws if the row holds a type not tested
    // before it, so a new row type needs a branch here and a case in create().
    const JournalListRow &row = _model.row(index.row());
    if (const auto *session = std::get_if<JournalSessionRow>(&row.content)) {
        static_cast<JournalSessionTile *>(widget)->bind(*session);
    } else if (const auto *day = std::get_if<JournalDayRow>(&row.content)) {
        static_cast<JournalDayTile *>(widget)->bind(*day);
    } else if (const auto *rule = std::get_if<JournalRuleRow>(&row.content)) {
        widget->setFixedHeight(rule->thickness);
    } else {
        const auto &header = std::get<JournalHeaderRow>(row.content);
        widget->setObjectName(header.name);
        setTextIfChanged(static_cast<QLabel *>(widget), header.text);
    }
}

void JournalList::unbind(QWidget *widget)
{
    // A title's object name belongs to its row, so it is cleared on release; otherwise a lookup by
    // name could find a label that no longer shows that title.
    if (auto *session = qobject_cast<JournalSessionTile *>(widget))
        session->unbind();
    else if (auto *day = qobject_cast<JournalDayTile *>(widget))
        day->unbind();
    else if (qobject_cast<QLabel *>(widget))
        widget->setObjectName(QString());
}

/*
 * Puts the dialog's key and mouse rules ahead of Qt's normal handling. The list filters its own
 * events and those of its viewport, its heading and each watched control, turns the relevant ones
 * into EAssignInput values and passes them to the dialog set by SetDialog. An event that the
 * dialog consumes stops here; the others go on to the base class's filter and then to their
 * widget. A consumed press is remembered until its release, so that a widget sees both or neither.
 */
#include "dialogs/assigntargetlist.h"

#include <optional>

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// The key events the rules know. A key held with Alt is a system key, of which only Alt
// with Down counts; Shift with Tab arrives as its own key but is the Tab key to the rules.
std::optional<EAssignInput> InputOfKey(const QKeyEvent* key) {
    const bool alt = key->modifiers().testFlag(Qt::AltModifier);
    switch (key->key()) {
        case Qt::Key_Down:
            if (alt) return EAssignInput::kAltDown;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!alt) return EAssignInput::kEnter;
            break;
        case Qt::Key_F2:
            if (!alt) return EAssignInput::kF2;
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (!alt) return EAssignInput::kTab;
            break;
        case Qt::Key_Escape:
            if (!alt) return EAssignInput::kEscape;
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace

CAssignTargetList::CAssignTargetList(QWidget* parent) : CAlarmListView(parent) {
    installEventFilter(this);
    // Mouse events arrive at the viewport and not at the list itself, so both need the filter; the
    // heading likewise has a viewport of its own.
    viewport()->installEventFilter(this);
    header()->viewport()->installEventFilter(this);
}

void CAssignTargetList::Watch(QWidget* child) {
    child->installEventFilter(this);
    // For a scrolling control such as the recipient list, the filter on the control alone would
    // catch keys but miss clicks on its entries.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(child))
        area->viewport()->installEventFilter(this);
}

void CAssignTargetList::HandleDropButton(QAbstractButton* button) {
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (m_pDlg) m_pDlg->OnDropButton();
    });
}

void CAssignTargetList::CellAt(const QPoint& global, int& row, int& column) const {
    row = -1;
    column = -1;
    // Screen coordinates make the lookup independent of which widget got the event. A press on an
    // in-place control therefore yields the cell beneath that control.
    const QPoint point = viewport()->mapFromGlobal(global);
    if (!viewport()->rect().contains(point)) return;
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) return;
    row = index.row();
    column = index.column();
}

QRect CAssignTargetList::CellRect(int row, int column) const {
    return visualRect(model()->index(row, column));
}

bool CAssignTargetList::eventFilter(QObject* watched, QEvent* event) {
    if (!m_pDlg) return CAlarmListView::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            const std::optional<EAssignInput> input = InputOfKey(static_cast<QKeyEvent*>(event));
            if (!input) break;
            // A key belongs to no cell, hence -1 for both; the rules have to find the row
            // themselves.
            const bool consumed = m_pDlg->PreTranslateInput(*input, -1, -1);
            // Alt with Down is used up by its rule: the list and the recipient list would
            // otherwise move their current row on it and so undo what the rule did.
            if (consumed || *input == EAssignInput::kAltDown) return true;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            int row = -1;
            int column = -1;
            CellAt(mouse->globalPosition().toPoint(), row, column);
            const EAssignInput input = event->type() == QEvent::MouseButtonPress
                                           ? EAssignInput::kMouseDown
                                           : EAssignInput::kDoubleClick;
            if (m_pDlg->PreTranslateInput(input, row, column)) {
                // Kept per widget, because Qt delivers the release to the widget that got the
                // press.
                m_pSwallowRelease = watched;
                return true;
            }
            // A press that goes through cancels an older mark whose release never came; otherwise
            // this press's own release could be swallowed and the control would stay pressed.
            m_pSwallowRelease = nullptr;
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            if (m_pSwallowRelease == watched) {
                m_pSwallowRelease = nullptr;
                return true;
            }
            // The result is ignored here: the recipient list still gets the release after the rule
            // has run.
            if (m_pDlg->IsRecipientListPart(watched))
                m_pDlg->PreTranslateInput(EAssignInput::kMouseUpOnRecipientList, -1, -1);
            break;
        }
        default:
            break;
    }
    return CAlarmListView::eventFilter(watched, event);
}

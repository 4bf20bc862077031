#pragma once

// The rows of the page log window as a Qt item model: the list over the view model, which
// answers fetchMore from the rows it holds ahead, and the story of one message. It only
// draws what the view model decided.

#include <cstddef>
#include <functional>
#include <vector>

#include <QAbstractTableModel>

#include "station/pagelogview.h"

class CPageLogTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The list: the rows the view model shows; it asks the view model for more.
    CPageLogTableModel(CPageLogView& view, QObject* parent);
    // The story: the rows of rows, oldest first.
    CPageLogTableModel(const std::vector<PageLogEntry>& rows, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The view model's changes, told to Qt's views before and after.
    void BeginReset();
    void EndReset();
    void BeginInsert(size_t first, size_t count);
    void EndInsert();

    // A row's time as the window shows it: local, to the second.
    static QString TimeText(int64_t at);

private:
    size_t Count() const;
    const PageLogEntry& RowAt(size_t index) const;

    CPageLogView* m_view = nullptr;
    // A change is being told: a view that asks for more meanwhile (from its handler of the
    // change) gets the rows after it, never inside it.
    bool m_bTelling = false;
    const std::vector<PageLogEntry>* m_rows = nullptr;
};

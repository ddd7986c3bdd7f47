#pragma once

#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "gitclone/upload.h"

namespace ui {

// The lines of the commit dialog: what the commit will hold, one checkbox per line. Secrets,
// huge files and generated folders start unchecked; a file too large to upload cannot be checked.
class ChangeList : public QAbstractTableModel {
    Q_OBJECT

  public:
    // ActionColumn holds "Immer ignorieren" where a line may be ignored.
    enum Column { PathColumn, KindColumn, ActionColumn, NoteColumn, ColumnCount };

    explicit ChangeList(QObject* parent = nullptr);

    struct Row {
        gitclone::ChangeLine line;
        bool checked = false;
        bool ignored = false;
        bool gitignore = false;  // the `.gitignore` that "Immer ignorieren" writes
    };
    // The rows for lines, as they start. Pure: made in a worker, so that taking 100 000 of them
    // into the list costs the UI thread nothing but a swap.
    static std::vector<Row> rowsFor(std::vector<gitclone::ChangeLine> lines);
    void setRows(std::vector<Row> rows);
    const gitclone::ChangeLine& line(int row) const { return rows_[row].line; }
    bool canIgnore(int row) const;
    // "Immer ignorieren": the line is held back for good and `.gitignore` joins the commit.
    void ignore(int row);
    // What the commit will hold; its message is left empty.
    gitclone::CommitRequest request() const;
    int checkedCount() const { return checked_; }
    // Nothing checked and nothing to ignore: the synchronisation goes on without a commit.
    bool nothingChosen() const { return checked_ == 0 && ignored_ == 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  signals:
    void checkedChanged();

  private:
    void setChecked(int row, bool on);
    QString text(const Row& r) const;

    std::vector<Row> rows_;
    int checked_ = 0;
    int ignored_ = 0;
};

}  // namespace ui

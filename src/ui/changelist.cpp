/*
 * Feeds the commit dialog's table and turns the user's ticks into a commit request. rowsFor builds
 * rows without touching a model, setRows swaps them in, then setChecked and ignore change them and
 * request reads them out. checked_ and ignored_ mirror the flags in rows_, so a flag changed past
 * these methods would leave the counts wrong. Between two calls of setRows a row keeps its number,
 * because ignore appends at the end.
 */
#include "ui/changelist.h"

#include <algorithm>

namespace ui {

namespace {

using gitclone::ChangeLine;
using gitclone::Hold;

QString kindText(ChangeLine::Kind k) {
    switch (k) {
        case ChangeLine::Kind::New:
            return QStringLiteral("neu");
        case ChangeLine::Kind::Modified:
            return QStringLiteral("geändert");
        case ChangeLine::Kind::Deleted:
            return QStringLiteral("gelöscht");
        case ChangeLine::Kind::Renamed:
            return QStringLiteral("umbenannt");
    }
    // With no default label above, a compiler can warn when a new kind has no text; a value
    // outside the enum gives an empty cell.
    return {};
}

// The notes name the upload limits in whole MiB, written "MB" as people read them.
static_assert(gitclone::kHugeBytes == 50ull << 20, "noteText says \"über 50 MB\"");
// Both limits are tied to the wording: if one changes, the build stops here until the text
// follows. 100 << 20 is 104857600 bytes.
static_assert(gitclone::kTooLargeBytes == 100ull << 20, "noteText says \"über 100 MB\"");

QString noteText(Hold h) {
    switch (h) {
        case Hold::Secret:
            return QStringLiteral(
                "Sieht nach einem Geheimnis aus (z. B. API-Schlüssel) – wird nur hochgeladen, "
                "wenn du es auswählst.");
        case Hold::Huge:
            return QStringLiteral("Zu groß zum Hochladen (über 50 MB)");
        case Hold::TooLarge:
            return QStringLiteral("Zu groß zum Hochladen (über 100 MB)");
        case Hold::Generated:
            return QStringLiteral(
                "Erzeugte Dateien (z. B. installierte Pakete) – werden nur hochgeladen, wenn du "
                "sie auswählst.");
        case Hold::None:
            break;
    }
    return {};
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

ChangeList::ChangeList(QObject* parent) : QAbstractTableModel(parent) {}

std::vector<ChangeList::Row> ChangeList::rowsFor(std::vector<gitclone::ChangeLine> lines) {
    std::vector<Row> rows;
    rows.reserve(lines.size());
    for (auto& l : lines) {
        Row r;
        // The flags are read from l before the move below empties it.
        r.checked = l.checkedByDefault();
        // Matches the top-level file alone; "sub/.gitignore" is an ordinary row.
        r.gitignore = l.path == ".gitignore";
        r.line = std::move(l);
        rows.push_back(std::move(r));
    }
    return rows;
}

void ChangeList::setRows(std::vector<Row> rows) {
    beginResetModel();
    rows_.swap(rows);
    // The counts must be right before endResetModel: the dialog's modelReset handler asks
    // nothingChosen() at once.
    checked_ = static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.checked; }));
    ignored_ = static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.ignored; }));
    endResetModel();
    emit checkedChanged();
}

// Row must be in range; it is not checked here. An empty IgnoreLine means no entry can be written
// for the path, so no button is offered.
bool ChangeList::canIgnore(int row) const {
    const Row& r = rows_[row];
    return !r.ignored && !r.gitignore && r.line.kind != ChangeLine::Kind::Deleted &&
           (r.line.hold == Hold::Secret || r.line.hold == Hold::Generated) &&
           !gitclone::IgnoreLine(r.line.path).empty();
}

void ChangeList::ignore(int row) {
    if (!canIgnore(row)) return;
    // Unticked while still an ordinary row, so checked_ drops by one if it was ticked. For a
    // single unticked secret, checked_ goes 0 to 1 through the new `.gitignore` row and ignored_
    // goes 0 to 1.
    setChecked(row, false);
    rows_[row].ignored = true;
    ++ignored_;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    auto it = std::find_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.gitignore; });
    if (it == rows_.end()) {
        // Appended, not sorted in: the dialog's buttons hold their row numbers by value.
        const int at = static_cast<int>(rows_.size());
        beginInsertRows({}, at, at);
        Row r;
        r.line.kind = ChangeLine::Kind::New;
        r.line.path = ".gitignore";
        r.gitignore = true;
        rows_.push_back(std::move(r));
        endInsertRows();
        // push_back may have moved the rows, so the old iterator is not reused.
        it = rows_.end() - 1;
    }
    setChecked(static_cast<int>(it - rows_.begin()), true);
}

// An ignored row adds to ignore, and to untrack if tracked, but not to paths, even though its file
// is on disk. A ticked secret lands in both approved and paths; a ticked generated folder lands in
// paths alone.
gitclone::CommitRequest ChangeList::request() const {
    gitclone::CommitRequest req;
    for (const Row& r : rows_) {
        if (r.ignored) {
            req.ignore.push_back(r.line.path);
            if (r.line.tracked) {
                for (auto& p : r.line.pathspecs()) req.untrack.push_back(std::move(p));
            }
        } else if (r.checked) {
            // Chosen despite the hold: the user has answered for these files already.
            const bool approved = r.line.hold == Hold::Secret || r.line.hold == Hold::Huge;
            for (auto& p : r.line.pathspecs()) {
                // Copied first, because the next line moves the string away.
                if (approved) req.approved.push_back(p);
                req.paths.push_back(std::move(p));
            }
        }
    }
    return req;
}

void ChangeList::setChecked(int row, bool on) {
    Row& r = rows_[row];
    // Without this return a repeated tick would count twice in checked_.
    if (r.checked == on) return;
    r.checked = on;
    checked_ += on ? 1 : -1;
    emit dataChanged(index(row, PathColumn), index(row, PathColumn), {Qt::CheckStateRole});
    emit checkedChanged();
}

QString ChangeList::text(const Row& r) const {
    const auto& l = r.line;
    if (l.hold == Hold::Generated) {
        // arg() applies to the suffix alone, so a "%1" inside a path stays as it is.
        return q(l.path) + QStringLiteral(" (%1 Dateien)").arg(l.files);
    }
    if (l.kind == ChangeLine::Kind::Renamed && !l.origPath.empty()) {
        return q(l.origPath) + QStringLiteral(" → ") + q(l.path);
    }
    return q(l.path);
}

int ChangeList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ChangeList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ChangeList::data(const QModelIndex& index, int role) const {
    // There is no lower bound check beyond isValid(), which already rules out negative rows.
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& r = rows_[index.row()];
    const auto note = [&r] {
        return r.ignored ? QStringLiteral("Wird ignoriert (.gitignore)") : noteText(r.line.hold);
    };
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            if (index.column() == PathColumn) return text(r);
            if (index.column() == KindColumn) return kindText(r.line.kind);
            if (index.column() == NoteColumn) return note();
            return {};
        case Qt::ToolTipRole:
            // An invalid QVariant means no tooltip, where an empty string would still be a value.
            return note().isEmpty() ? QVariant() : QVariant(note());
        case Qt::CheckStateRole:
            if (index.column() != PathColumn) return {};
            // Given for rows that cannot be ticked too: the box is drawn, and flags() keeps it
            // from being toggled.
            return r.checked ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
    }
}

QVariant ChangeList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case PathColumn:
            return QStringLiteral("Datei");
        case KindColumn:
            return QStringLiteral("Art");
        case NoteColumn:
            return QStringLiteral("Hinweis");
        default:
            return {};
    }
}

Qt::ItemFlags ChangeList::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Row& r = rows_[index.row()];
    if (index.column() == PathColumn && r.line.checkable() && !r.ignored) {
        f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

bool ChangeList::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Asking flags() again keeps a row that is too large or ignored unticked, even when the call
    // does not come from the view.
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != PathColumn ||
        !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    // A partial check counts as off.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

}  // namespace ui

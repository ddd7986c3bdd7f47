/*
 * Builds the commit dialog, fills its list from a worker and hands the user's answer to a
 * callback. askCommit opens the dialog empty; the worker groups and checks the changes and posts
 * finished rows to the ChangeList, whose reset marks the dialog ready and places the ignore
 * buttons. One validate function, run on each edit of the message, tick and reset, sets the
 * confirm button's text and state. Widgets and model belong to the dialog, which deletes itself on
 * close and thereby cancels the worker.
 */
#include "ui/commitdialog.h"

#include <algorithm>
#include <memory>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include "base/context.h"
#include "base/worker.h"
#include "ui/changelist.h"

namespace ui {

namespace {

// "&&" is drawn as one "&"; a single "&" would mark a shortcut letter and vanish.
const QString kCommitAndUpload = QStringLiteral("Committen && Hochladen");
const QString kWithoutCommit = QStringLiteral("Ohne Commit synchronisieren");

// Plain pointers for passing the widgets around; the dialog owns them once the layouts are
// installed.
struct Parts {
    QDialog* dialog;
    QPlainTextEdit* entry;
    QLabel* problem;
    QDialogButtonBox* buttons;
    QPushButton* confirm;
};

Parts makeDialog(QWidget* window) {
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("commitDialog"));
    dialog->setWindowTitle(QStringLiteral("Änderungen beschreiben"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);

    auto* entry = new QPlainTextEdit;
    entry->setObjectName(QStringLiteral("commitMessage"));
    entry->setPlaceholderText(QStringLiteral("Was hast du geändert?"));
    // Tab leaves the field instead of typing a tab, so the dialog can be used from the keyboard.
    entry->setTabChangesFocus(true);
    auto* problem = new QLabel(QStringLiteral("Bitte kurz beschreiben, was sich geändert hat."));
    problem->setObjectName(QStringLiteral("commitProblem"));
    problem->setWordWrap(true);

    auto* buttons = new QDialogButtonBox;
    auto* confirm = buttons->addButton(kCommitAndUpload, QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    // Stays off until validate() has seen both a loaded list and a valid choice.
    confirm->setEnabled(false);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return {dialog, entry, problem, buttons, confirm};
}

QFormLayout* messageForm(const Parts& p) {
    auto* entryBox = new QVBoxLayout;
    entryBox->addWidget(p.entry);
    entryBox->addWidget(p.problem);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Commit-Nachricht"), entryBox);
    return form;
}

// Gives rows at least two text lines plus 6 pixels: with a line spacing of 16 that is 38. The view
// assumes uniform heights, so the height must not depend on how long a row's note is.
class TwoLineDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), 2 * option.fontMetrics.lineSpacing() + 6));
        return size;
    }
};

// A message of blanks or line breaks counts as empty.
bool messageValid(const QPlainTextEdit* entry) {
    return !entry->toPlainText().trimmed().isEmpty();
}

// "Immer ignorieren" beside each line that may be ignored.
void addIgnoreButtons(QDialog* dialog, QTreeView* view, ChangeList* model) {
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!model->canIgnore(row)) continue;
        auto* button = new QPushButton(QStringLiteral("Immer ignorieren"));
        button->setAccessibleDescription(QString::fromStdString(model->line(row).path));
        view->setIndexWidget(model->index(row, ChangeList::ActionColumn), button);
        // The row number is captured by value and stays right, since ChangeList::ignore adds its
        // row at the end.
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, model, row, button] {
            const auto& line = model->line(row);
            auto apply = [model, row, button] {
                model->ignore(row);
                button->setEnabled(false);
            };
            // An untracked file needs no question: ignoring it removes nothing from the project.
            if (!line.tracked) return apply();
            // Git has the file already: it leaves the project online, the file here stays.
            auto* ask = new QMessageBox(
                QMessageBox::Question, QStringLiteral("Immer ignorieren"),
                QStringLiteral("„%1“ ist schon im Projekt gespeichert. Soll es beim nächsten "
                               "Hochladen aus dem Projekt entfernt und danach ignoriert werden? "
                               "Die Datei auf deinem Rechner bleibt erhalten.")
                    .arg(QString::fromStdString(line.path)),
                QMessageBox::NoButton, dialog);
            // The path is part of the text, so characters such as "<" must not be read as markup.
            ask->setTextFormat(Qt::PlainText);
            ask->setAttribute(Qt::WA_DeleteOnClose);
            auto* yes =
                ask->addButton(QStringLiteral("Entfernen und ignorieren"), QMessageBox::AcceptRole);
            ask->addButton(QStringLiteral("Zurück"), QMessageBox::RejectRole);
            // Closing the box by any way other than the yes button leaves the row as it was.
            QObject::connect(ask, &QMessageBox::finished, dialog, [ask, yes, apply](int) {
                if (ask->clickedButton() == yes) apply();
            });
            ask->open();
        });
    }
}

}  // namespace

void askCommit(QWidget* window, const std::string& folder,
               std::vector<gitclone::StatusEntry> entries,
               std::function<void(const CommitAnswer&)> done) {
    const Parts p = makeDialog(window);
    auto* model = new ChangeList(p.dialog);
    auto* view = new QTreeView;
    view->setObjectName(QStringLiteral("commitChanges"));
    view->setAccessibleName(QStringLiteral("Änderungen"));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);  // 100 000 lines stay quick
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    // Two lines a row, the same for all, so that a reason wraps and is read in full.
    view->setItemDelegate(new TwoLineDelegate(view));
    view->setWordWrap(true);
    view->setColumnWidth(ChangeList::PathColumn, 230);
    view->setColumnWidth(ChangeList::KindColumn, 75);
    view->setColumnWidth(ChangeList::ActionColumn, 140);
    auto* checking = new QLabel(QStringLiteral("Prüfe die Dateien…"));
    checking->setObjectName(QStringLiteral("commitChecking"));

    // Shared by the handlers below, which run after this function has returned. It tells "still
    // checking" from "checked, nothing chosen", as both show zero ticks.
    auto ready = std::make_shared<bool>(false);
    // Three states: while checking, confirm is off; with nothing ticked or ignored, it offers to
    // go on without a commit and needs no message; otherwise a message is required and the hint
    // shows until there is one.
    auto validate = [p, model, ready] {
        const bool nothing = *ready && model->nothingChosen();
        p.confirm->setText(nothing ? kWithoutCommit : kCommitAndUpload);
        const bool valid = nothing || messageValid(p.entry);
        p.confirm->setEnabled(*ready && valid);
        p.problem->setVisible(!valid);
    };
    QObject::connect(p.entry, &QPlainTextEdit::textChanged, p.dialog, validate);
    QObject::connect(model, &ChangeList::checkedChanged, p.dialog, validate);
    validate();

    // The view connected to the model in setModel above, so its own reset, which drops index
    // widgets, has run before the buttons are placed. An empty list also resets, so the dialog
    // becomes ready then too.
    QObject::connect(model, &QAbstractItemModel::modelReset, p.dialog,
                     [dialog = p.dialog, view, model, checking, ready, validate] {
                         *ready = true;
                         checking->hide();
                         addIgnoreButtons(dialog, view, model);
                         validate();
                     });

    // The names, sizes and first bytes of every file are looked at away from the UI thread; the
    // dialog's end stops the look.
    const base::Context ctx = base::Context::withCancel(base::appContext());
    QObject::connect(p.dialog, &QObject::destroyed, [ctx] { ctx.cancel(); });
    // The worker gets its own folder and entries and touches no widget; the list is reached
    // through post alone.
    base::startWorker([post = base::UiPostTo<ChangeList>(model), ctx, folder,
                       entries = std::move(entries)] {
        auto lines = gitclone::GroupChanges(entries);
        // An error, a cancel among them, ends the work without posting rows.
        if (gitclone::CheckFiles(ctx, folder, lines)) return;
        // Held by a shared pointer so that copying the posted function does not copy the rows;
        // they are moved out once, when it runs.
        auto rows =
            std::make_shared<std::vector<ChangeList::Row>>(ChangeList::rowsFor(std::move(lines)));
        post([rows](ChangeList* list) { list->setRows(std::move(*rows)); });
    });

    // Accept, cancel and closing the window all end in finished, so this one handler covers them.
    // Entry and model are still alive here, and the request is copied out before the dialog goes.
    QObject::connect(p.dialog, &QDialog::finished, p.dialog,
                     [entry = p.entry, model, ready, done](int result) {
                         CommitAnswer answer;
                         // Without ready, an accept would pass an empty request that reads as
                         // "synchronise without a commit".
                         answer.confirmed = result == QDialog::Accepted && *ready;
                         if (answer.confirmed) {
                             answer.request = model->request();
                             answer.request.message = entry->toPlainText().toStdString();
                         }
                         done(answer);
                     });

    auto* layout = new QVBoxLayout(p.dialog);
    layout->addWidget(checking);
    layout->addWidget(view, 1);
    layout->addLayout(messageForm(p));
    layout->addWidget(p.buttons);
    p.entry->setMaximumHeight(90);
    p.dialog->resize(860, 480);
    p.dialog->open();
    p.entry->setFocus();
}

}  // namespace ui

#include "ui/commitdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

void askCommitMessage(QWidget* window, std::function<void(const QString&, bool)> done) {
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("commitDialog"));
    dialog->setWindowTitle(QStringLiteral("Änderungen beschreiben"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);

    auto* entry = new QPlainTextEdit;
    entry->setObjectName(QStringLiteral("commitMessage"));
    entry->setPlaceholderText(QStringLiteral("Was hast du geändert?"));
    entry->setTabChangesFocus(true);
    auto* problem = new QLabel(QStringLiteral("Bitte kurz beschreiben, was sich geändert hat."));
    problem->setObjectName(QStringLiteral("commitProblem"));
    problem->setWordWrap(true);

    auto* entryBox = new QVBoxLayout;
    entryBox->addWidget(entry);
    entryBox->addWidget(problem);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Commit-Nachricht"), entryBox);

    auto* buttons = new QDialogButtonBox;
    // "&&" is drawn as one "&"; a single "&" would mark a shortcut letter and vanish.
    auto* confirm =
        buttons->addButton(QStringLiteral("Committen && Hochladen"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    confirm->setEnabled(false);

    // Valid once something other than white space is typed; the hint shows while it is not.
    auto validate = [entry, confirm, problem] {
        const bool valid = !entry->toPlainText().trimmed().isEmpty();
        confirm->setEnabled(valid);
        problem->setVisible(!valid);
    };
    QObject::connect(entry, &QPlainTextEdit::textChanged, dialog, validate);
    validate();

    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(dialog, &QDialog::finished, dialog, [entry, done](int result) {
        done(entry->toPlainText(), result == QDialog::Accepted);
    });

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    dialog->resize(420, 220);
    dialog->open();
    entry->setFocus();
}

}  // namespace ui

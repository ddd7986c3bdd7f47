/*
 * Builds a small window-modal form whose answer comes back through a single signal. Each change to
 * an entry reruns validate, which decides whether the confirm button can be pressed. Both buttons
 * end in QDialog::finished, whose handler reads the entries and calls `done`.
 */
#include "ui/identitydialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace ui {

void askIdentity(QWidget* window, const QString& suggestedName,
                 std::function<void(const QString&, const QString&, bool)> done) {
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("identityDialog"));
    dialog->setWindowTitle(QStringLiteral("Wer bist du?"));
    // open() returns while the dialog is still on screen, so it can't be deleted in this function;
    // the attribute frees it, with its child widgets, once it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);

    auto* explanation = new QLabel(
        QStringLiteral("Git speichert bei jeder Änderung, die du hochlädst, deinen Namen und deine "
                       "E-Mail-Adresse."));
    explanation->setWordWrap(true);

    auto* name = new QLineEdit(suggestedName);
    name->setObjectName(QStringLiteral("identityName"));
    auto* email = new QLineEdit;
    email->setObjectName(QStringLiteral("identityEmail"));
    email->setPlaceholderText(QStringLiteral("name@beispiel.de"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), name);
    form->addRow(QStringLiteral("E-Mail"), email);

    auto* buttons = new QDialogButtonBox;
    auto* confirm = buttons->addButton(QStringLiteral("Speichern"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);

    // git refuses names and addresses with angle brackets or line breaks; an address needs "@".
    auto validate = [name, email, confirm] {
        // Static, so the pattern is compiled once and not at every keystroke.
        static const QRegularExpression bad(QStringLiteral("[<>\\r\\n]"));
        const QString n = name->text().trimmed();
        const QString e = email->text().trimmed();
        confirm->setEnabled(!n.isEmpty() && !n.contains(bad) && e.contains(QLatin1Char('@')) &&
                            !e.contains(bad) && !e.contains(QLatin1Char(' ')));
    };
    QObject::connect(name, &QLineEdit::textChanged, dialog, validate);
    QObject::connect(email, &QLineEdit::textChanged, dialog, validate);
    // The signals fire only on later changes, so the first state is set by hand: the e-mail entry
    // starts empty and the button therefore disabled.
    validate();

    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Accepting and rejecting both emit this signal, as does closing with Escape. The entries are
    // passed on even after a cancel, so the receiver must look at the flag before using them.
    QObject::connect(dialog, &QDialog::finished, dialog, [name, email, done](int result) {
        done(name->text().trimmed(), email->text().trimmed(), result == QDialog::Accepted);
    });

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(buttons);
    dialog->resize(420, 200);
    dialog->open();
    (suggestedName.isEmpty() ? name : email)->setFocus();
}

}  // namespace ui

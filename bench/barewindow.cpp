// The yardstick of the start-up benchmark: a bare Qt Widgets window of the app's size with the
// app's four tab titles and nothing in them.
#include <QApplication>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("tidewillow"));
    window.resize(760, 520);
    auto* tabs = new QTabWidget;
    tabs->setDocumentMode(true);
    for (const QString& title :
         {QStringLiteral("Start"), QStringLiteral("Projekte"), QStringLiteral("Einstellungen"),
          QStringLiteral("Systemprüfung")}) {
        tabs->addTab(new QWidget, title);
    }
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(tabs);
    window.show();
    return app.exec();
}

#include "Application.h"

#include <QMessageBox>

#include <stdexcept>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("cyklobuch"));
    setApplicationVersion(QStringLiteral("0.9"));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

void TApplication::ShowCurrentException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("Neznámá chyba."));
    }
}

void TApplication::ShowException(const QString& message)
{
    if (reportGuard_)
        reportGuard_(true);
    QMessageBox box(QMessageBox::Critical, Title(), message, QMessageBox::Ok, activeWindow());
    box.exec();
    if (reportGuard_)
        reportGuard_(false);
}

#include "app/Application.h"

#include "assets/Catalogue.h"
#include "assets/Fonts.h"

#include <QMessageBox>

#include <stdexcept>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv),
      // One thread readies the game's face and then the icon, which the window wants later.
      looks_(std::async(std::launch::async, [] {
                 GameFontFamily();
                 return ProgramIconPictures();
             }).share())
{
    setApplicationName(QStringLiteral("cyklobuch"));
    setApplicationVersion(QStringLiteral("0.9"));
    // Lets docks on Wayland match the window to its menu entry and icon.
    setDesktopFileName(QStringLiteral("cz.cyklobuch.cyklobuch"));
    setWindowIcon(ProgramIcon(looks_));
}

void TApplication::UseGameFont()
{
    // The window and the dialogs use the game's own face at 8 points, like the rest of its look.
    if (!gameFontUsed_)
        setFont(DialogFont());
    gameFontUsed_ = true;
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
    if (reportsShown_++ == 0 && reportGuard_)
        reportGuard_(true);
    {
        QMessageBox box(QMessageBox::Critical, Title(), message, QMessageBox::Ok, activeWindow());
        box.exec();
    }
    if (--reportsShown_ == 0 && reportGuard_)
        reportGuard_(false);
}

#include "app/Application.h"

#include "app/PicturePart.h"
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
    InstallPictureParts();
    setApplicationName(QStringLiteral("cyklobuch"));
    setApplicationVersion(QStringLiteral("0.9"));
    // Lets docks on Wayland match the window to its menu entry and icon.
    setDesktopFileName(QStringLiteral(CYKLOBUCH_APP_ID));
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
        if (KeptFromScreenReader(receiver, *event))
            return NotifyUnheard(receiver, static_cast<QKeyEvent&>(*event));
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

bool TApplication::KeptFromScreenReader(const QObject* receiver, const QEvent& event) const
{
    // The bridge takes only the key events that come from the window system.
    const bool key = event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease;
    return key && event.spontaneous() && keptFromScreenReader_
        && keptFromScreenReader_(receiver, static_cast<const QKeyEvent&>(event));
}

bool TApplication::NotifyUnheard(QObject* receiver, QKeyEvent& key)
{
    // A copy made here is not from the window system, so the bridge lets it pass.
    QKeyEvent unheard(key.type(), key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                      key.nativeModifiers(), key.text(), key.isAutoRepeat(), key.count(), key.device());
    unheard.setTimestamp(key.timestamp());
    const bool handled = QApplication::notify(receiver, &unheard);
    key.setAccepted(unheard.isAccepted());
    return handled;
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

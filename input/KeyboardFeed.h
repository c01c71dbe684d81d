#pragma once

#include <QObject>

class QWidget;
class TDXInput;

// Passes the main window's key events to the input reader, whatever control of
// the window has the focus, and tells it when the window gains or loses the
// foreground. It watches the whole application from construction on; declare it
// after the reader it feeds, so that it stops watching first.
class KeyboardFeed : public QObject {
    Q_OBJECT

public:
    KeyboardFeed(QWidget& window, TDXInput& input);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InWindow(const QObject* watched) const;

    QWidget& window_;
    TDXInput& input_;
};

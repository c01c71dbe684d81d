#pragma once

#include <QObject>

#include <bitset>
#include <memory>

class QWidget;

// A held key repeats 25 times a second or so. On X11 each repeat comes as a release and a
// press, and the toolkit takes both through its whole key handling and tells the window
// manager of the press, although the game reads no repeats. Where the X server marks repeats
// itself (XKB's detectable auto-repeat: a repeat is a press while the key is down), the
// repeats of the game's own keys, held with no modifier while the picture has the focus, are
// dropped before the toolkit sees them. Shortcuts, menus and dialogs repeat as before.
// Elsewhere (Wayland, Windows) it does nothing.
class KeyRepeats : public QObject {
    Q_OBJECT

public:
    explicit KeyRepeats(QWidget& picture);
    ~KeyRepeats() override;

protected:
    // Learns from each press the picture gets whether its key is one the game reads.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Dropper;

    QWidget& picture_;
    std::unique_ptr<Dropper> dropper_;
};

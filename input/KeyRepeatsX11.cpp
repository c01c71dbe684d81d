#include "input/KeyRepeats.h"

#include "input/DXInput.h"
#include "input/KeyMap.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <xcb/xcb.h>
// A member of one of xcb-xkb's structures is named with a word that C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::size_t KeyCodes = 256;
// Held with any of these (Shift, Control, Alt, Super), a key may be a shortcut's: it repeats as ever.
constexpr std::uint16_t Modifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
constexpr std::uint8_t SentByAClient = 0x80;

bool GameReads(const QKeyEvent& event)
{
    const std::uint32_t key = VirtualKeyOf(event.key(), event.modifiers());
    return key != VirtualKey::None && std::any_of(TDXInput::Assigns.begin(), TDXInput::Assigns.end(), [key](const auto& keys) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    });
}

}  // namespace

// Sees every X event before the toolkit does, and keeps back the repeats it may.
class KeyRepeats::Dropper : public QAbstractNativeEventFilter {
public:
    explicit Dropper(const QWidget& picture) : picture_(picture) {}

    // A key the picture got a first press of, which the game reads.
    void Reads(std::uint32_t keyCode)
    {
        if (keyCode < KeyCodes)
            reads_.set(keyCode);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & ~SentByAClient) {
        case XCB_KEY_PRESS: {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            const bool repeat = down_.test(key->detail);
            down_.set(key->detail);
            return repeat && reads_.test(key->detail) && (key->state & Modifiers) == 0
                && QApplication::activePopupWidget() == nullptr && picture_.hasFocus();
        }
        case XCB_KEY_RELEASE: {
            const auto* key = reinterpret_cast<const xcb_key_release_event_t*>(event);
            down_.reset(key->detail);
            reads_.reset(key->detail);
            return false;
        }
        case XCB_FOCUS_OUT:
            // Keys let go in another window never come back released here.
            down_.reset();
            reads_.reset();
            return false;
        default:
            return false;
        }
    }

private:
    const QWidget& picture_;
    std::bitset<KeyCodes> down_;
    std::bitset<KeyCodes> reads_;
};

KeyRepeats::KeyRepeats(QWidget& picture) : picture_(picture)
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui != nullptr ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return;
    // Qt has taken up XKB on its connection already, for its keymaps. The answer is not
    // waited for: where the server cannot mark repeats, each comes after a release, and
    // none is ever dropped.
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (xkb == nullptr || xkb->present == 0)
        return;
    xcb_discard_reply(connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD,
                                                           XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                           XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                                      .sequence);
    dropper_ = std::make_unique<Dropper>(picture_);
    QCoreApplication::instance()->installNativeEventFilter(dropper_.get());
    picture_.installEventFilter(this);
}

KeyRepeats::~KeyRepeats()
{
    if (dropper_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(dropper_.get());
}

bool KeyRepeats::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &picture_ && event->type() == QEvent::KeyPress && dropper_) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (!key.isAutoRepeat() && GameReads(key))
            dropper_->Reads(key.nativeScanCode());
    }
    return false;
}

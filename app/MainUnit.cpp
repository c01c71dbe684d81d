#include "app/MainUnit.h"

#include "app/Application.h"
#include "app/GameStatus.h"
#include "assets/Catalogue.h"
#include "assets/Fonts.h"
#include "compose/ScenePictures.h"
#include "dialogs/FormPosition.h"
#include "dialogs/OProgramuUnit.h"
#include "dialogs/PopisUnit.h"
#include "display/WaylandDialogs.h"
#include "game/Pace.h"
#include "game/PictureSize.h"
#include "input/KeyMap.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int PaceFirstMs = 100;
constexpr int PaceEveryMs = 500;
constexpr int BumpMs = 100;
constexpr int BumpTop = -10;

// Composition picks the pictures by their place in the catalogues.
static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(SceneryCatalogue())>> == SceneryCount);
static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(DogCatalogue())>> == DogPictureCount);

// Moved to a screen of another pixel ratio, the window and the windows of its own
// inside it (the shared surface gives the picture one, and so its parent and the
// menu bar) keep their device pixels. Placed again, each takes its logical
// geometry at the new ratio, and the picture fills the window.
void KeepLogicalGeometry(QWidget& window)
{
    window.windowHandle()->resize(window.size());
    for (QWidget* part : window.findChildren<QWidget*>()) {
        if (QWindow* own = part->windowHandle(); own != nullptr && !part->isWindow())
            own->setGeometry(part->geometry());
    }
}

}  // namespace

TMain::TMain(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      Client(new QWidget(this)),
      DXDraw(new TDXDraw(Client, pacer_, {PictureWidth, PictureHeight}, -BumpTop)),
      ImageList(SceneryCatalogue()),
      DXTimer(new TDXTimer(this)),
      DXWaveList(DXSound),
      ImageListPsy(DogCatalogue()),
      keyboardFeed_(*this, DXInput),
      keyRepeats_(*DXDraw)
{
    // The pictures are rasterised on a thread of their own while the window is made and
    // shown, for the screen it is likely to show on; the surfaces take them when set up.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        picturesInAdvance_ = std::async(std::launch::async, [this, ratio = screen->devicePixelRatio()] {
            ImageList.Build(ratio);
            ImageListPsy.Build(ratio);
        });
    }
    setWindowTitle(TApplication::Title());
    // The game's own application object carries the icon; another one may not.
    if (QApplication::windowIcon().isNull())
        setWindowIcon(ProgramIcon());
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());

    // Its button face shows only where a bump uncovers it.
    Client->setFixedSize(PictureWidth, PictureHeight);
    Client->setAutoFillBackground(true);
    Client->setBackgroundRole(QPalette::Button);
    setCentralWidget(Client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    DescribeThePicture();
    // By now the game's face is ready; the menu bar, made next, is laid out in it.
    if (app != nullptr)
        app->UseGameFont();

    DXDraw->SetOnInitialize([this] { DXDrawInitialize(); });
    DXDraw->SetOnFinalize([this] { DXDrawFinalize(); });
    DXDraw->SetOnRestore(Guarded([this] { DXDrawRestore(); }));

    DXTimer->SetActiveOnly(true);
    DXTimer->SetInterval(0);
    DXTimer->SetOnTimer(Guarded([this](std::int32_t lagCount) { DXTimerTimer(lagCount); }));

    CreateMenu();

    // Sounds fall silent while another application is active, and carry on when the player returns.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { DXSound.SetMuted(state != Qt::ApplicationActive); });

    TimerPosun = new TTimer(PaceFirstMs, true, this);
    TimerPosun->SetOnTimer(Guarded([this] { TimerPosunTimer(); }));
    TimerSkok = new TTimer(BumpMs, false, this);
    TimerSkok->SetOnTimer(Guarded([this] { TimerSkokTimer(); }));

    if (app != nullptr) {
        app->SetReportGuard([this](bool reporting) {
            reportShown_ = reporting;
            HoldFrames();
        });
        app->SetKeysKeptFromScreenReader(
            [this](const QObject* receiver, const QKeyEvent& key) { return SteersUnheard(receiver, key); });
    }

    // The game's face came after the window's first widgets: their layouts settle now, not after the window shows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    FormCreate();
}

TMain::~TMain()
{
    if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance())) {
        app->SetReportGuard({});
        app->SetKeysKeptFromScreenReader({});
    }
    // The bar goes only with the window's children, after the members it would reach.
    disconnect(MainMenu1, nullptr, this, nullptr);
    DXDraw->Finalize();
}

void TMain::CreateMenu()
{
    MainMenu1 = new MenuBar(this);
    setMenuBar(MainMenu1);
    Soubor1 = MainMenu1->AddMenu(QStringLiteral("&Soubor"));
    Novhra1 = Soubor1->addAction(QStringLiteral("&Nová hra"));
    N1 = Soubor1->addSeparator();
    Pauza1 = Soubor1->addAction(QStringLiteral("&Pozastavit"));
    N2 = Soubor1->addSeparator();
    Konec1 = Soubor1->addAction(QStringLiteral("&Konec"));
    Nastaven1 = MainMenu1->AddMenu(QStringLiteral("N&astavení"));
    Zvuky1 = Nastaven1->addAction(QStringLiteral("&Zvuky"));
    Npovda1 = MainMenu1->AddMenu(QStringLiteral("&Nápověda"));
    Oprogramu1 = Npovda1->addAction(QStringLiteral("&O programu"));
    Popis1 = Npovda1->addAction(QStringLiteral("&Popis"));

    // Both Enter keys pause: the keypad one is the same key to the player.
    Novhra1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    Pauza1->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    Konec1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    Zvuky1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Popis1->setShortcut(QKeySequence(Qt::Key_F1));

    Zvuky1->setCheckable(true);
    Zvuky1->setChecked(true);

    connect(Novhra1, &QAction::triggered, this, Guarded([this] { Novhra1Click(); }));
    connect(Pauza1, &QAction::triggered, this, Guarded([this] { Pauza1Click(); }));
    connect(Konec1, &QAction::triggered, this, Guarded([this] { Konec1Click(); }));
    connect(Zvuky1, &QAction::triggered, this, Guarded([this] { Zvuky1Click(); }));
    connect(Oprogramu1, &QAction::triggered, this, Guarded([this] { Oprogramu1Click(); }));
    connect(Popis1, &QAction::triggered, this, Guarded([this] { Popis1Click(); }));

    // Tracking an open menu, or walking the menu bar with the keyboard, runs no frames.
    connect(MainMenu1, &MenuBar::BusyChanged, this, &TMain::MenuBarBusyChanged);
}

void TMain::DescribeThePicture()
{
    DXDraw->setAccessibleName(QStringLiteral("Hrací plocha"));
    // Said each time the picture gets the focus back, so one sentence; the rules are in the Description.
    DXDraw->setAccessibleDescription(
        QStringLiteral("Jízda na kole po silnici, řídíte šipkami vlevo a vpravo nebo klávesami H a L."));
    auto* status = new GameStatus(*DXDraw);
    scoreReadout_ = new ScoreReadout(*status);
    announcer_ = new Announcer(*status);
}

void TMain::MenuBarBusyChanged(bool busy)
{
    HoldFrames();
    // Qt gives the focus back only to a control it remembered when the walk began,
    // and may remember none; once it is done, the picture takes it.
    if (!busy)
        QMetaObject::invokeMethod(this, &TMain::FocusThePicture, Qt::QueuedConnection);
}

void TMain::HoldFrames()
{
    const bool held = MainMenu1->Busy() || reportShown_;
    if (held == frameHold_.has_value())
        return;
    if (held)
        frameHold_.emplace(*DXTimer);
    else
        frameHold_.reset();
}

void TMain::FocusThePicture()
{
    if (!MainMenu1->Busy())
        DXDraw->setFocus(Qt::OtherFocusReason);
}

void TMain::LetTheMenuBarGo()
{
    // The bar would end the walk only when the window system moves the focus to the
    // dialog, which a busy machine delays; until then the frames would stay held.
    if (MainMenu1->Walking())
        DXDraw->setFocus(Qt::OtherFocusReason);
}

bool TMain::SteersUnheard(const QObject* receiver, const QKeyEvent& key) const
{
    // Steering waits for no screen reader, and a screen reader needs none of these keys
    // over the picture. The keypad stays the screen reader's: Orca reviews the screen with it.
    constexpr auto Others = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier;
    if (QApplication::focusWidget() != DXDraw || (key.modifiers() & Others) != 0)
        return false;
    if (receiver != DXDraw && !(receiver->isWindowType() && receiver == windowHandle()))
        return false;
    const std::uint32_t code = VirtualKeyOf(key.key(), key.modifiers());
    const auto steers = [code](InputState state) {
        const auto& keys = TDXInput::Assigns[IndexOf(state)];
        return std::ranges::find(keys, code) != keys.end();
    };
    return steers(InputState::Left) || steers(InputState::Right);
}

void TMain::FormCreate()
{
    State = GameState{};
}

void TMain::FormActivate()
{
    ResetScene(State, Rng);
}

void TMain::DXDrawInitialize()
{
    PaceFrames();
    DXTimer->SetEnabled(true);
    PrepareDrawing();
}

void TMain::DXDrawRestore()
{
    PaceFrames();
    PrepareDrawing();
}

void TMain::PaceFrames()
{
    // Each frame starts just before the refresh it is shown on, so that it reads the
    // newest keys: on the window system's signal where it gives one, else on the ticks.
    DXTimer->SetPacer(&pacer_);
    DXTimer->FollowUpdateRequests(DXDraw->RefreshSignal());
}

void TMain::PrepareDrawing()
{
    // The picture lists draw through this surface, so their sources are built with
    // it, at its pixel ratio; so are the texts.
    const qreal ratio = DXDraw->PixelRatio();
    // Those rasterised in advance, for the screen the window was likely to show on, are taken
    // as they are if the ratio is theirs; any error in making them comes out here.
    if (picturesInAdvance_.valid())
        picturesInAdvance_.get();
    ImageList.Build(ratio);
    ImageListPsy.Build(ratio);
    // Made with the first surfaces, so that the window need not wait for the game's face.
    if (!composer_)
        composer_.emplace(GameFontFamily());
    composer_->SetPixelRatio(ratio);
    // The texts are shaped on the event loop's next pass, and the surfaces' memory brought in
    // on the one after, while the window system maps the window: the first frame waits for that anyway.
    QMetaObject::invokeMethod(
        this,
        [this] {
            composer_->ShapeTexts();
            // A pass later, so that the window's activation goes first if it came meanwhile:
            // the first frame then brings in what memory it needs itself.
            QMetaObject::invokeMethod(
                DXDraw,
                [this] {
                    if (!activatedOnce_)
                        DXDraw->WarmSurfaces();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TMain::DXDrawFinalize()
{
    DXTimer->SetEnabled(false);
    ImageList.Release();
    ImageListPsy.Release();
}

// A frame: if the surface is ready, read the steering and step the world unless
// paused, start the bump and the sounds of what was run over, compose the frame
// (clearing the back surface where it differs from the last) and present it.
void TMain::DXTimerTimer(std::int32_t /*lagCount*/)
{
    if (!DXDraw->CanDraw())
        return;
    if (!State.Paused) {
        PlayEffects(StepWorld(State, Rng, ReadSteering()));
        // Only what was run over changes the points; while they stand, this is one comparison.
        if (scoreReadout_->Follow(State.Score))
            announcer_->Say(Announcer::Topic::Points, scoreReadout_->Text());
    }
    const auto changed = composer_->Compose(DXDraw->Back(), State, {ImageList.Sources(), ImageListPsy.Sources()},
                                           DXTimer->MeasuredFps());
    DXDraw->Flip(changed);
    // Only a frame that steps the world reads the keys, and only that one needs to start early.
    pacer_.SetHeadStart(!State.Paused);
    if (!firstFrameShown_) {
        firstFrameShown_ = true;
        QMetaObject::invokeMethod(this, [this] { Guarded([this] { OpenWhatCanWait(); })(); }, Qt::QueuedConnection);
    }
}

void TMain::OpenWhatCanWait()
{
    // The controller goes first: SDL must have started once before the sound's thread starts it again.
    DXInput.OpenController();
    for (const QByteArray& recording : Recordings())
        DXWaveList.Add(std::span(reinterpret_cast<const std::uint8_t*>(recording.constData()),
                                 static_cast<std::size_t>(recording.size())));
    DXSound.Open();
}

void TMain::Novhra1Click()
{
    NewGame(State, Rng);
    // The points start again from 0, which the new game says by itself.
    scoreReadout_->Follow(State.Score);
    announcer_->Withdraw(Announcer::Topic::Points);
    announcer_->Say(Announcer::Topic::Game, QStringLiteral("Nová hra"));
}

void TMain::Pauza1Click()
{
    TogglePause(State);
    // Only the screen reader hears it: the menu never shows the pause.
    announcer_->Say(Announcer::Topic::Game, State.Paused ? QStringLiteral("Pozastaveno") : QStringLiteral("Hra pokračuje"));
}

void TMain::Konec1Click()
{
    close();
}

void TMain::Zvuky1Click()
{
    // The check mark is the sounds flag; Qt has already flipped it.
    announcer_->Say(Announcer::Topic::Sounds, Zvuky1->isChecked() ? QStringLiteral("Zvuky zapnuty") : QStringLiteral("Zvuky vypnuty"));
}

void TMain::Oprogramu1Click()
{
    // The world holds still behind the About box. Should the box fail, the game stays paused.
    LetTheMenuBarGo();
    const bool wasPaused = State.Paused;
    State.Paused = true;
    {
        TOProgramu dialog(this);
        PlaceOverItsParent(dialog);
        dialog.exec();
    }
    State.Paused = wasPaused;
}

void TMain::Popis1Click()
{
    // The game goes on behind the description.
    LetTheMenuBarGo();
    TPopis dialog(this);
    PlaceOverItsParent(dialog);
    dialog.exec();
}

void TMain::TimerPosunTimer()
{
    Recalibrate(State, DXTimer->MeasuredFps());
    TimerPosun->SetInterval(PaceEveryMs);
}

void TMain::TimerSkokTimer()
{
    DXDraw->SetTop(0);
    // The next frame shows the picture back in place; while frames are held it goes back now.
    if (!DXTimer->Attached() || DXTimer->Holds() > 0)
        DXDraw->ShowTop();
    TimerSkok->SetEnabled(false);
}

Steering TMain::ReadSteering()
{
    DXInput.Update();
    return {DXInput.IsActive(InputState::Left), DXInput.IsActive(InputState::Right)};
}

void TMain::StartBump()
{
    DXDraw->SetTop(BumpTop);
    TimerSkok->SetEnabled(true);
}

void TMain::PlayEffects(const StepOutcome& outcome)
{
    // Each dog bumps and yelps in turn; the check mark of Zvuky is the sounds flag.
    for (bool dogHit : outcome.DogsHit) {
        if (!dogHit)
            continue;
        StartBump();
        if (Zvuky1->isChecked())
            DXWaveList.Play(static_cast<int>(Recording::DogSound));
    }
    if (outcome.DroppingHit && Zvuky1->isChecked())
        DXWaveList.Play(static_cast<int>(Recording::DroppingSound));
}

bool TMain::event(QEvent* event)
{
    // The scene is placed when the window first gets the focus, and only then:
    // coming back from a dialog, another application or the taskbar is no new activation.
    if (event->type() == QEvent::WindowActivate && !activatedOnce_) {
        activatedOnce_ = true;
        Guarded([this] { FormActivate(); })();
    }
    // Whatever had the focus when the window was left (the menu bar, say), the picture takes it back.
    if (event->type() == QEvent::WindowActivate)
        FocusThePicture();
    return QMainWindow::event(event);
}

void TMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    CentreOnScreen(*this, poScreenCenter);
    // The window shown first takes the keyboard: without a window manager nobody else gives it.
    activateWindow();
    if (QWindow* window = windowHandle())
        connect(window, &QWindow::screenChanged, this, [this] { KeepLogicalGeometry(*this); });
    Guarded([this] { DXDraw->Initialize(); })();
}

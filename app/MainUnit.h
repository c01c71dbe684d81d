#pragma once

#include "Compose.h"
#include "DXDraw.h"
#include "DXInput.h"
#include "DXSound.h"
#include "DXTimer.h"
#include "GameState.h"
#include "ImageList.h"
#include "KeyboardFeed.h"
#include "Random.h"
#include "Timer.h"

#include <QMainWindow>

class QAction;
class QMenu;
class QMenuBar;

// The main window. It owns every component of the game, in the order they are
// created, and binds their events to the handlers below.
class TMain : public QMainWindow, public WorldLink {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 640;
    static constexpr int ClientHeight = 480;

    explicit TMain(QWidget* parent = nullptr);
    ~TMain() override;

    QWidget* Client;  // the client area under the menu bar
    TDXDraw* DXDraw;
    TDXImageList ImageList;
    TDXTimer* DXTimer;
    TDXInput DXInput;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Soubor1 = nullptr;
    QAction* Novhra1 = nullptr;
    QAction* Konec1 = nullptr;
    QMenu* Npovda1 = nullptr;
    QAction* Oprogramu1 = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Pauza1 = nullptr;
    TDXSound DXSound;
    TDXWaveList DXWaveList;
    QMenu* Nastaven1 = nullptr;
    QAction* Zvuky1 = nullptr;
    TTimer* TimerPosun = nullptr;
    TDXImageList ImageListPsy;
    TTimer* TimerSkok = nullptr;
    QAction* Popis1 = nullptr;

    GameState State;
    Random Rng;

    void DXDrawInitialize();
    void DXDrawFinalize();
    void FormActivate();
    void DXTimerTimer(std::int32_t lagCount);
    void FormCreate();
    void Oprogramu1Click();
    void Konec1Click();
    void Novhra1Click();
    void Pauza1Click();
    void Zvuky1Click();
    void TimerPosunTimer();
    void TimerSkokTimer();
    void Popis1Click();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateMenu();
    void CentreOnScreen();

    Steering ReadSteering() override;
    void StartBump() override;
    bool SoundsOn() const override;
    void PlaySound(Sound sound) override;

    FrameComposer composer_;
    TKeyboardFeed keyboardFeed_;  // after DXInput, so that it goes first
    bool activatedOnce_ = false;
    bool menuBarWalked_ = false;
    bool shownOnce_ = false;
};

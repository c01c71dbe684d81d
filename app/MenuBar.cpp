#include "app/MenuBar.h"

#include <QGuiApplication>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QWindow>

#include <utility>

// A menu that lets its bar look again after each of its events: closing it with
// Esc or a click outside changes the bar's state with no event to the bar.
class BarMenu : public QMenu {
public:
    BarMenu(const QString& title, MenuBar& bar) : QMenu(title, &bar), bar_(bar) {}

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QMenu::event(event);
        bar_.Update();
        return handled;
    }

private:
    MenuBar& bar_;
};

MenuBar::MenuBar(QWidget* parent) : QMenuBar(parent)
{
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &MenuBar::CloseMenusUnless);
}

MenuBar::~MenuBar()
{
    // All of this while the bar is still a MenuBar, which their calls expect: the
    // window going away moves the focus, and deleting a menu sends the bar an
    // event that reads the list (so the list is emptied first).
    disconnect(qGuiApp, nullptr, this, nullptr);
    for (BarMenu* menu : std::exchange(menus_, {}))
        delete menu;
}

QMenu* MenuBar::AddMenu(const QString& title)
{
    auto* menu = new BarMenu(title, *this);
    menus_.push_back(menu);
    addMenu(menu);
    return menu;
}

bool MenuBar::MenuOpen() const
{
    for (const BarMenu* menu : menus_) {
        if (menu->isVisible())
            return true;
    }
    return false;
}

void MenuBar::CloseMenusUnless(const QWindow* focused)
{
    if (focused != nullptr && focused == window()->windowHandle())
        return;
    for (BarMenu* menu : menus_) {
        if (menu->isVisible() && focused != menu->windowHandle())
            menu->hide();
    }
}

void MenuBar::Update()
{
    const bool busy = MenuOpen() || Walking();
    if (busy == busy_)
        return;
    busy_ = busy;
    emit BusyChanged(busy_);
}

bool MenuBar::event(QEvent* event)
{
    const bool handled = QMenuBar::event(event);
    Update();
    return handled;
}

bool MenuBar::eventFilter(QObject* watched, QEvent* event)
{
    const bool filtered = QMenuBar::eventFilter(watched, event);
    Update();
    return filtered;
}

void MenuBar::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenuBar::initStyleOption(option, action);
    // Drawn as the title of an open menu is: the styles highlight nothing else.
    if (Walking() && action == activeAction())
        option->state |= QStyle::State_Sunken;
}

#pragma once

#include <QMenuBar>

#include <vector>

class BarMenu;

// The main window's menu bar. It says when it is busy: while one of its menus is
// open, or while its titles are walked with the keyboard (the bar has the focus
// and one title is highlighted). It draws that title highlighted, as a native
// menu bar does; Qt's own styles highlight a title only while its menu is open.
class MenuBar : public QMenuBar {
    Q_OBJECT

public:
    explicit MenuBar(QWidget* parent = nullptr);
    ~MenuBar() override;

    // A menu of the bar whose opening and closing the bar follows.
    QMenu* AddMenu(const QString& title);

    bool Busy() const { return busy_; }
    bool Walking() const { return hasFocus() && activeAction() != nullptr; }

signals:
    void BusyChanged(bool busy);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    friend class BarMenu;

    bool MenuOpen() const;
    // A native menu closes when its window loses the focus; Qt's stays open meanwhile.
    void CloseMenusUnless(const QWindow* focused);
    // Looks again after anything that may have changed the bar's state. Qt
    // changes it from the bar's events, from the Alt key it watches in every
    // window, and from its menus' events (Esc in a menu, a click outside it),
    // and says nothing of it, so each of those is followed by a look.
    void Update();

    std::vector<BarMenu*> menus_;
    bool busy_ = false;
};

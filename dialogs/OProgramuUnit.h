#pragma once

#include "dialogs/DialogForm.h"

#include <QPointer>

#include <memory>

QT_BEGIN_NAMESPACE
namespace Ui {
class OProgramu;
}
QT_END_NAMESPACE

// The About box: the program's name, its version and the credits. OK is neither
// the default nor the cancel button; Esc closes the box through the form's own
// key handler, which sees every typed character before the focused control does.
class TOProgramu : public TDialogForm {
    Q_OBJECT

public:
    explicit TOProgramu(QWidget* owner);
    ~TOProgramu() override;

    void OKBtnClick();
    void FormKeyPress(QChar key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PreviewKey(QWidget* receiver, const QKeyEvent& key);

    std::unique_ptr<Ui::OProgramu> ui_;

    // The key press last shown to FormKeyPress and the widget it was meant for, so
    // that it is not shown again as it travels on up to that widget's parents.
    const QEvent* previewedKey_ = nullptr;
    QPointer<QWidget> previewedFor_;
};

#pragma once

#include "dialogs/DialogForm.h"

#include <memory>

QT_BEGIN_NAMESPACE
namespace Ui {
class Popis;
}
QT_END_NAMESPACE

// The Description box: the purpose and the scoring rules of the game in a
// read-only text. OK is both the default and the cancel button.
class TPopis : public TDialogForm {
    Q_OBJECT

public:
    explicit TPopis(QWidget* owner);
    ~TPopis() override;

    void OKBtnClick();

private:
    std::unique_ptr<Ui::Popis> ui_;
};

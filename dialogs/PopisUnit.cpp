/*
 * Ties one button to both ways out: its click closes the box, and Esc arrives as that click.
 */
#include "dialogs/PopisUnit.h"

#include "ui_PopisUnit.h"

TPopis::TPopis(QWidget* owner) : TDialogForm(owner, poScreenCenter), ui_(std::make_unique<Ui::Popis>())
{
    ui_->setupUi(this);
    SetCancelButton(ui_->OKBtn);
    connect(ui_->OKBtn, &QPushButton::clicked, this, &TPopis::OKBtnClick);
}

TPopis::~TPopis() = default;

void TPopis::OKBtnClick()
{
    close();
}

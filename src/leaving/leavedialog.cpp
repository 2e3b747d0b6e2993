/*
 * Puts the caller's question and the pictures into the form, and turns its two buttons into the
 * result that exec() returns.
 */
#include "leaving/leavedialog.h"
#include "ui_leavedialog.h"

#include "pictures/picture.h"

LeaveDialog::LeaveDialog(const QString &aQuestion, QWidget *parent) : QDialog(parent), form(new Ui_LeaveDialog)
{
    form->setupUi(this);
    form->questionLabel->setText(aQuestion);
    connect(form->leaveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(form->backButton, &QPushButton::clicked, this, &QDialog::reject);
    form->leaveButton->setIcon(Picture::icon(":appdata/quit.bmp"));
    form->backButton->setIcon(Picture::icon(":appdata/back.jpg"));
}

LeaveDialog::~LeaveDialog()
{
    // The widgets are the dialog's children and go with it; this frees the object that points to
    // them.
    delete form;
}

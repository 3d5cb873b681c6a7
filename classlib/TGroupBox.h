#pragma once

#include <QGroupBox>

// A captioned frame around controls that keep the places the window
// description gives them.
class TGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit TGroupBox(QWidget *parent = nullptr);

    // Its caption, and every control in it whole inside its frame.
    QSize minimumSizeHint() const override;
};

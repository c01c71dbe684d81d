#pragma once

#include <QFrame>

// A panel as the classic form toolkit draws it: a button-face area framed by an
// outer and an inner bevel of one pixel each, each raised, lowered or absent.
class TPanel : public QFrame {
    Q_OBJECT

public:
    enum TBevel { bvNone, bvLowered, bvRaised };

    explicit TPanel(QWidget* parent = nullptr);

    TBevel BevelOuter() const { return bevelOuter_; }
    TBevel BevelInner() const { return bevelInner_; }

    // Named the way Qt Designer's forms call them.
    void setBevelOuter(TBevel bevel);
    void setBevelInner(TBevel bevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevel bevelOuter_ = bvRaised;
    TBevel bevelInner_ = bvNone;
};

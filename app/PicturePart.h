#pragma once

#include <QAccessible>
#include <QObject>
#include <QRect>
#include <QString>

// A part of the picture in its accessible tree that draws nothing of its own: a child
// object of the picture, or of another part. The picture shows its parts as its
// children, and a part shows the parts under it.
class PicturePart : public QObject {
    Q_OBJECT

public:
    explicit PicturePart(QObject* parent) : QObject(parent) {}

    virtual QAccessible::Role Role() const = 0;
    virtual QString Name() const = 0;
    virtual QAccessible::State State() const { return {}; }
    // Where it lies in the picture's own coordinates; empty where it shows nowhere.
    virtual QRect Area() const = 0;
};

// Has Qt describe the picture to a screen reader as a canvas holding its parts. Qt
// keeps the first interface it makes for an object, so this comes before the picture
// is made: with the application.
void InstallPictureParts();

#pragma once

// A widget that acts as one button without being a QAbstractButton.
class Pressable
{
public:
    virtual ~Pressable() = default;
    virtual void press() = 0;
};

#pragma once

#include "platform/SystemColorScheme.h"

// The desktop's colour scheme as a test sets it; each change is announced as the
// platform's would be. Records the frames it was asked to style.
class FakeColorScheme : public SystemColorScheme
{
public:
    explicit FakeColorScheme(Scheme scheme = Scheme::light)
        : _scheme(scheme)
    {
    }

    Scheme scheme() const override { return _scheme; }
    void styleFrame(quintptr, bool dark) override { lastFrameDark = dark; }

    void set(Scheme scheme)
    {
        _scheme = scheme;
        emit changed();
    }

    std::optional<bool> lastFrameDark;

private:
    Scheme _scheme;
};

#pragma once

#include <QPalette>
#include <QString>

class QApplication;

// The active palette's look: a Qt palette, the Fusion style and one style sheet, applied
// to the whole application (again after each theme change). Screens choose looks through properties the style sheet knows:
//   QFrame[card="true"]            card on the surface colour, 16 px corners, one-pixel outline
//   QPushButton                    filled primary button
//   QPushButton[kind="text"]       text button; [kind="danger"] the same in the error colour
//   QLineEdit[error="true"]        the input's error outline
//   QFrame[divider="true"]         a one-pixel divider
//   QWidget[appBar="true"]         an app bar, QLabel[appBarTitle="true"] its title
class AppTheme
{
public:
    static QPalette palette();
    static QString styleSheet();
    static void apply(QApplication &app);
};

/*
 * Builds a placeholder card from skeleton shapes and wraps it in one ShimmerLoading, so a single
 * band crosses all of them. The line widths are set again by fitLines() on each show and resize,
 * since they depend on both the window and the card.
 */
#include "ui/widgets/SkeletonServerCard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/widgets/ShimmerLoading.h"
#include "ui/widgets/SkeletonCircle.h"
#include "ui/widgets/SkeletonLine.h"

SkeletonServerCard::SkeletonServerCard(QWidget *parent)
    : QWidget(parent)
{
    auto *card = new QFrame;
    card->setProperty("card", true);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new SkeletonCircle);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(8);
    _title = new SkeletonLine(120, 14);
    _subtitle = new SkeletonLine(180, 12);
    lines->addWidget(_title);
    lines->addWidget(_subtitle);
    // The stretch gives spare width to the lines, which keeps the pill at the right edge.
    row->addLayout(lines, 1);
    row->addWidget(new SkeletonLine(48, 24));
    _shimmer = new ShimmerLoading(card, 1500);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_shimmer);
}

void SkeletonServerCard::showEvent(QShowEvent *event)
{
    fitLines();
    QWidget::showEvent(event);
}

void SkeletonServerCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitLines();
}

void SkeletonServerCard::fitLines()
{
    const int windowWidth = window() ? window()->width() : width();
    // Never wider than the card leaves room for: margins, circle, pill and spacing.
    const int room = qMax(24, width() - 2 * 16 - 40 - 48 - 2 * 12);
    // In a 400-wide window a 360-wide card has room for 216, so the title gets 160 and the
    // subtitle is cut from 240 to 216.
    _title->setFixedWidth(qMin(int(windowWidth * 0.4), room));
    _subtitle->setFixedWidth(qMin(int(windowWidth * 0.6), room));
}

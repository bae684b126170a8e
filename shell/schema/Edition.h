#pragma once

// The edition of the running program. One executable serves two editions;
// the executable's file name chooses between them.

#include <QString>

namespace quendal::schema {

// True when the upper-cased file name (without its folder) contains "VANTOREL5".
bool isVantorelFileName(const QString& path);

// The edition of the running program: true for "Vantorel", false for "Quendal".
// Reads the running executable's file name (needs the Qt application object).
bool IsVantorelEdition();

// The product name shown in captions: "Vantorel 5" or "Quendal 5".
QString editionCaption(bool vantorelEdition);

} // namespace quendal::schema

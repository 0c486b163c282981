#pragma once

#include <functional>

#include <QByteArrayView>

#include "utils/Json.h"

// Reads a JSON list one element at a time: each element is decoded on its own and handed
// over, and no document of the whole list is ever built. A list of thousands of records
// then costs one record's worth of transient memory, and what the caller keeps is not
// scattered among the freed nodes of a whole-document parse.
class JsonArrayReader
{
public:
    // Throws FormatError when the text is not valid JSON or not a list, and passes on
    // what `use` throws. Elements before a fault have been handed over.
    static void forEach(QByteArrayView text, const std::function<void(Json &&element)> &use);
};

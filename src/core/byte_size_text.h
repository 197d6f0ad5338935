#pragma once

#include <QString>

// A size in bytes as every list of the client shows it: "13 B", "9.8 KB",
// "3.0 MB", "1.2 GB" (base 1024, one decimal).
QString byteSizeText(qint64 bytes);

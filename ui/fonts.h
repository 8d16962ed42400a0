// The 8-bit and Unicode font tables as start-up and shutdown see them.
#pragma once

#include "ui/ascii_font.h"
#include "ui/unicode_font.h"

#include <cstdint>

// The tooltip renderer's font number is ToolTipFontSetting (core/options.h).
#include "core/options.h"

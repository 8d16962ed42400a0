// UTF-16 text helpers used by the drawing code.
#pragma once

// True when a wrapped line may end after `before` and the next line begin
// with `after`: after a space, and inside Chinese, Japanese and Korean text
// by the kinsoku rules.
bool CanBreakLineBetween(char16_t before, char16_t after);

// The multi placement preview.
#pragma once

class CMultiPreview {
 public:
  CMultiPreview();
  ~CMultiPreview();
  void Reset();
};
extern CMultiPreview* g_MultiPreview;

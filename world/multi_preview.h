// The multi placement preview.
#pragma once

class CMultiPreview {
 public:
  CMultiPreview();
  ~CMultiPreview();
  void Reset();
  // Ends an open preview; false when none is open or it refuses.
  bool End();
  // Deletes every preview part.
  void ClearParts();
};
extern CMultiPreview* g_MultiPreview;

// The whole-image preprocessing chain and the layout binarisation steps that
// each capture source's templates install, built from the step factory.
#pragma once

#include "image/steps/ProcessStep.h"

// Capture sources as the host names them at initialisation.
enum KxCaptureSource {
    kSourceScanner = 0,
    kSourceDesktopCamera = 1,
    kSourcePhoneCamera = 10,
    kSourceGuideFrame = 11,
    kSourceServer = 12
};

// Fills `steps` (emptied first) with the chain of `source` for a template id
// 0..3 (the chains do not differ by id today). False and empty for an unknown
// source.
bool BuildSourceChain(int source, int templateId, ProcessStepList &steps);

// The binarisation steps of the layout methods: `inverted` picks the list
// used for light-on-dark text. False and empty for an unknown source.
bool BuildLayoutBinarySteps(int source, bool inverted, ProcessStepList &steps);

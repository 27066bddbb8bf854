/* IDs of interfaces a host may ask for or offer that this module neither
 * implements nor calls. They are declared so that queries for them can be
 * recognised by name, e.g. in tests of what the component refuses. */
#ifndef QUIVERLINE_VST3_OTHER_IIDS_H
#define QUIVERLINE_VST3_OTHER_IIDS_H

#include "vst3/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Builds 16-byte interface IDs from four 32-bit numbers apiece, most significant byte first, so
   0x309ECE78 becomes the bytes 30 9E CE 78. Because the arrays are static, a translation unit that
   includes the header gets its own copies, so an ID has to be recognised by its bytes, as
   vst3_iid_equal does, and not by its address. The header holds constants alone: adding an ID here
   lets code name the interface but does not make any object answer to it. */
static const char Vst3IID_IAudioPresentationLatency[16] VST3_UNUSED =
    VST3_IID(0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6);
static const char Vst3IID_INoteExpressionController[16] VST3_UNUSED =
    VST3_IID(0xB7F8F859, 0x41234872, 0x91169581, 0x4F3721A3);
static const char Vst3IID_IKeyswitchController[16] VST3_UNUSED =
    VST3_IID(0x1F2F76D3, 0xBFFB4B96, 0xB99527A5, 0x5EBCCEF4);
static const char Vst3IID_IProgramListData[16] VST3_UNUSED = VST3_IID(0x8683B01F, 0x7B354F70, 0xA2651DEC, 0x353AF4FF);
static const char Vst3IID_IUnitData[16] VST3_UNUSED = VST3_IID(0x6C389611, 0xD391455D, 0xB870B833, 0x94A0EFDD);
static const char Vst3IID_IComponentHandler3[16] VST3_UNUSED =
    VST3_IID(0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB);
static const char Vst3IID_IAttributeList[16] VST3_UNUSED = VST3_IID(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
static const char Vst3IID_IStreamAttributes[16] VST3_UNUSED =
    VST3_IID(0xD6CE2FFC, 0xEFAF4B8C, 0x9E74F1BB, 0x12DA44B4);
static const char Vst3IID_IParameterFinder[16] VST3_UNUSED = VST3_IID(0x0F618302, 0x215D4587, 0xA512073C, 0x77B9D383);
static const char Vst3IID_IEditControllerHostEditing[16] VST3_UNUSED =
    VST3_IID(0xC1271208, 0x70594098, 0xB9DD34B3, 0x6BB0195E);
static const char Vst3IID_IInfoListener[16] VST3_UNUSED = VST3_IID(0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0);
static const char Vst3IID_IUnitHandler2[16] VST3_UNUSED = VST3_IID(0xF89F8CDF, 0x699E4BA5, 0x96AAC9A4, 0x81452B01);
static const char Vst3IID_IComponentHandlerBusActivation[16] VST3_UNUSED =
    VST3_IID(0x067D02C1, 0x5B4E274D, 0xA92D90FD, 0x6EAF7240);
/* The first number has a zero top byte, so this ID begins 00 C9 DC 5B. That is why IDs are
   compared over a fixed 16 bytes: a string comparison would stop at the first byte. */
static const char Vst3IID_IProgress[16] VST3_UNUSED = VST3_IID(0x00C9DC5B, 0x9D904254, 0x91A388C8, 0xB4E91B69);
static const char Vst3IID_IPlugInterfaceSupport[16] VST3_UNUSED =
    VST3_IID(0x4FB58B9E, 0x9EAA4E0F, 0xAB361C1C, 0xCCB56FEA);

#ifdef __cplusplus
}
#endif

#endif

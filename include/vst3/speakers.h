/* Speaker bits and the arrangements built from them. An arrangement is a
 * SpeakerArrangement bit set; its channel count is the number of set bits. */
#ifndef QUIVERLINE_VST3_SPEAKERS_H
#define QUIVERLINE_VST3_SPEAKERS_H

#include "vst3/types.h"

/* 64-bit values do not fit a C enum, so these are typed macros. */
#define kVst3SpeakerL ((Speaker)1 << 0)
#define kVst3SpeakerR ((Speaker)1 << 1)
#define kVst3SpeakerC ((Speaker)1 << 2)
#define kVst3SpeakerLfe ((Speaker)1 << 3)
#define kVst3SpeakerLs ((Speaker)1 << 4)
#define kVst3SpeakerRs ((Speaker)1 << 5)
#define kVst3SpeakerLc ((Speaker)1 << 6)
#define kVst3SpeakerRc ((Speaker)1 << 7)
#define kVst3SpeakerS ((Speaker)1 << 8) /* also called Cs */
/* An alias for the same bit, not a second speaker: combining both names in one arrangement still
   counts as one channel. */
#define kVst3SpeakerCs kVst3SpeakerS
#define kVst3SpeakerSl ((Speaker)1 << 9)
#define kVst3SpeakerSr ((Speaker)1 << 10)
#define kVst3SpeakerTc ((Speaker)1 << 11)
#define kVst3SpeakerTfl ((Speaker)1 << 12)
#define kVst3SpeakerTfc ((Speaker)1 << 13)
#define kVst3SpeakerTfr ((Speaker)1 << 14)
#define kVst3SpeakerTrl ((Speaker)1 << 15)
#define kVst3SpeakerTrc ((Speaker)1 << 16)
#define kVst3SpeakerTrr ((Speaker)1 << 17)
#define kVst3SpeakerLfe2 ((Speaker)1 << 18)
/* Mono has a bit of its own, so a mono arrangement (0x80000) is not equal to one made of the
   centre speaker alone (0x4). */
#define kVst3SpeakerM ((Speaker)1 << 19)
/* These bits lie above the low 32, which is why the cast to Speaker comes before the shift:
   shifting a plain int by 59 is undefined. An arrangement must not be narrowed to 32 bits either,
   or the wide pair vanishes. */
#define kVst3SpeakerLw ((Speaker)1 << 59)
#define kVst3SpeakerRw ((Speaker)1 << 60)

/* No bits set, hence zero channels. */
#define kVst3ArrEmpty ((SpeakerArrangement)0)
#define kVst3ArrMono (kVst3SpeakerM)
#define kVst3ArrStereo (kVst3SpeakerL | kVst3SpeakerR)
#define kVst3ArrStereoSurround (kVst3SpeakerLs | kVst3SpeakerRs)
#define kVst3ArrStereoCenter (kVst3SpeakerLc | kVst3SpeakerRc)
#define kVst3ArrStereoSide (kVst3SpeakerSl | kVst3SpeakerSr)
#define kVst3ArrStereoCLfe (kVst3SpeakerC | kVst3SpeakerLfe)
#define kVst3ArrStereoWide (kVst3SpeakerLw | kVst3SpeakerRw)
/* From here on larger arrangements are built from smaller ones, so changing one changes those
   derived from it. Cine and Music variants have equal channel counts but different speakers: with
   three channels, Cine adds C to the stereo pair and Music adds S. Code that needs the layout must
   therefore compare the bits and not only count them. */
#define kVst3Arr30Cine (kVst3ArrStereo | kVst3SpeakerC)
#define kVst3Arr30Music (kVst3ArrStereo | kVst3SpeakerS)
#define kVst3Arr31Cine (kVst3Arr30Cine | kVst3SpeakerLfe)
#define kVst3Arr31Music (kVst3Arr30Music | kVst3SpeakerLfe)
#define kVst3Arr40Cine (kVst3Arr30Cine | kVst3SpeakerS)
#define kVst3Arr40Music (kVst3ArrStereo | kVst3SpeakerLs | kVst3SpeakerRs)
#define kVst3Arr41Cine (kVst3Arr40Cine | kVst3SpeakerLfe)
#define kVst3Arr41Music (kVst3Arr40Music | kVst3SpeakerLfe)
#define kVst3Arr50 (kVst3Arr40Music | kVst3SpeakerC)
#define kVst3Arr51 (kVst3Arr50 | kVst3SpeakerLfe)
/* Six channels in two ways: Cine is 5.0 plus S (0x37 | 0x100 = 0x137), while Music has no centre
   and adds the side pair to 4.0 (0x33 | 0x600 = 0x633). */
#define kVst3Arr60Cine (kVst3Arr50 | kVst3SpeakerS)
#define kVst3Arr60Music (kVst3Arr40Music | kVst3SpeakerSl | kVst3SpeakerSr)
#define kVst3Arr61Cine (kVst3Arr60Cine | kVst3SpeakerLfe)
#define kVst3Arr61Music (kVst3Arr60Music | kVst3SpeakerLfe)
/* Both start from 5.0 and differ in the added pair: Lc and Rc for Cine (0xF7), Sl and Sr for Music
   (0x637). */
#define kVst3Arr70Cine (kVst3Arr50 | kVst3SpeakerLc | kVst3SpeakerRc)
#define kVst3Arr70Music (kVst3Arr50 | kVst3SpeakerSl | kVst3SpeakerSr)
#define kVst3Arr71Cine (kVst3Arr70Cine | kVst3SpeakerLfe)
#define kVst3Arr71Music (kVst3Arr70Music | kVst3SpeakerLfe)

/* The published arrangement values, checked against the speaker bits above. */
VST3_STATIC_ASSERT(kVst3ArrMono == 0x80000u, "kMono");
VST3_STATIC_ASSERT(kVst3ArrStereo == 0x3u, "kStereo");
VST3_STATIC_ASSERT(kVst3ArrStereoSurround == 0x30u, "kStereoSurround");
VST3_STATIC_ASSERT(kVst3ArrStereoCenter == 0xC0u, "kStereoCenter");
VST3_STATIC_ASSERT(kVst3ArrStereoSide == 0x600u, "kStereoSide");
VST3_STATIC_ASSERT(kVst3ArrStereoCLfe == 0xCu, "kStereoCLfe");
/* Bits 59 and 60 together: 0x0800000000000000 + 0x1000000000000000. */
VST3_STATIC_ASSERT(kVst3ArrStereoWide == 0x1800000000000000u, "kStereoWide");
VST3_STATIC_ASSERT(kVst3Arr30Cine == 0x7u, "k30Cine");
VST3_STATIC_ASSERT(kVst3Arr30Music == 0x103u, "k30Music");
VST3_STATIC_ASSERT(kVst3Arr31Cine == 0xFu, "k31Cine");
VST3_STATIC_ASSERT(kVst3Arr31Music == 0x10Bu, "k31Music");
VST3_STATIC_ASSERT(kVst3Arr40Cine == 0x107u, "k40Cine");
VST3_STATIC_ASSERT(kVst3Arr40Music == 0x33u, "k40Music");
VST3_STATIC_ASSERT(kVst3Arr41Cine == 0x10Fu, "k41Cine");
VST3_STATIC_ASSERT(kVst3Arr41Music == 0x3Bu, "k41Music");
VST3_STATIC_ASSERT(kVst3Arr50 == 0x37u, "k50");
VST3_STATIC_ASSERT(kVst3Arr51 == 0x3Fu, "k51");
VST3_STATIC_ASSERT(kVst3Arr60Cine == 0x137u, "k60Cine");
VST3_STATIC_ASSERT(kVst3Arr60Music == 0x633u, "k60Music");
VST3_STATIC_ASSERT(kVst3Arr61Cine == 0x13Fu, "k61Cine");
VST3_STATIC_ASSERT(kVst3Arr61Music == 0x63Bu, "k61Music");
VST3_STATIC_ASSERT(kVst3Arr70Cine == 0xF7u, "k70Cine");
VST3_STATIC_ASSERT(kVst3Arr70Music == 0x637u, "k70Music");
VST3_STATIC_ASSERT(kVst3Arr71Cine == 0xFFu, "k71Cine");
/* Worked through: 5.0 is 0x37, the side pair adds 0x600 and the LFE bit adds 0x8, giving 0x63F
   with eight bits set, so eight channels. The other ".1" values likewise exceed their ".0" partner
   by 8. */
VST3_STATIC_ASSERT(kVst3Arr71Music == 0x63Fu, "k71Music");

#endif

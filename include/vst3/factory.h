/* IPluginFactory, IPluginFactory2, IPluginFactory3 and the class records they fill. */
#ifndef QUIVERLINE_VST3_FACTORY_H
#define QUIVERLINE_VST3_FACTORY_H

#include "vst3/funknown.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lets a host list the classes in a plug-in module and create objects from them. The host reads
   the vendor record with getFactoryInfo, calls countClasses, fetches one record per index, and
   passes a record's cid with the wanted IID to createInstance. queryInterface on the factory tells
   whether the version 2 and 3 calls are available. The records hold text in fixed arrays, so text
   has to be cut to fit with its terminator: a 64-byte name takes 63 bytes and the zero. */
static const char Vst3IID_IPluginFactory[16] VST3_UNUSED = VST3_IID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
static const char Vst3IID_IPluginFactory2[16] VST3_UNUSED = VST3_IID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
static const char Vst3IID_IPluginFactory3[16] VST3_UNUSED = VST3_IID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

/* PFactoryInfo.flags */
enum {
  kVst3FactoryNoFlags = 0,
  /* These are single bits to be joined with OR: kVst3ComponentNonDiscardable | kVst3Unicode is
     0x08 | 0x10 = 0x18. */
  kVst3ClassesDiscardable = 0x01,
  kVst3LicenseCheck = 0x02, /* deprecated */
  kVst3ComponentNonDiscardable = 0x08,
  kVst3Unicode = 0x10
};

/* PClassInfo.cardinality */
enum { kVst3ManyInstances = 0x7FFFFFFF };

/* PClassInfo2/W.classFlags */
enum { kVst3Distributable = 1, kVst3SimpleModeSupported = 2 };

/* Hosts compare the category text exactly, so it must go into the record unchanged. This one marks
   a class that createInstance builds as a component. */
#define VST3_CATEGORY_AUDIO_MODULE "Audio Module Class"
/* Marks a separate controller class, the kind whose cid IComponent's getControllerClassId writes.
   Its 26 characters and the terminator fit the 32-byte category field. */
#define VST3_CATEGORY_COMPONENT_CONTROLLER "Component Controller Class"
/* An 8-bit literal: it can be copied as it is into Vst3PClassInfo2.sdkVersion but has to be
   widened to 16-bit units for Vst3PClassInfoW. */
#define VST3_SDK_VERSION_STRING "VST 3.7.14"

typedef struct Vst3PFactoryInfo {
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  int32_t flags;
} Vst3PFactoryInfo;

typedef struct Vst3PClassInfo {
  /* 16 raw bytes without a terminator. Copy and compare them by fixed length, because a zero byte
     may occur inside and string functions would stop there. */
  TUID cid;
  int32_t cardinality;
  char8 category[32];
  char8 name[64];
} Vst3PClassInfo;

/* The first 116 bytes have the same layout as Vst3PClassInfo; the additions start at classFlags. */
typedef struct Vst3PClassInfo2 {
  TUID cid;
  int32_t cardinality;
  char8 category[32];
  char8 name[64];
  uint32_t classFlags;
  /* Holds several tags in one string, separated by a vertical bar, as in Fx|Delay. */
  char8 subCategories[128];
  char8 vendor[64];
  char8 version[64];
  char8 sdkVersion[64];
} Vst3PClassInfo2;

/* name, vendor, version and sdkVersion are 16-bit text here, while category and subCategories stay
   8-bit. The wider name moves classFlags from 116 to 52 + 128 = 180, so code that fills
   Vst3PClassInfo2 cannot be pointed at this record. */
typedef struct Vst3PClassInfoW {
  TUID cid;
  int32_t cardinality;
  char8 category[32];
  char16 name[64];
  uint32_t classFlags;
  char8 subCategories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdkVersion[64];
} Vst3PClassInfoW;

VST3_STATIC_ASSERT(sizeof(Vst3PFactoryInfo) == 452, "PFactoryInfo size");
VST3_STATIC_ASSERT(offsetof(Vst3PFactoryInfo, url) == 64, "PFactoryInfo.url");
VST3_STATIC_ASSERT(offsetof(Vst3PFactoryInfo, email) == 320, "PFactoryInfo.email");
VST3_STATIC_ASSERT(offsetof(Vst3PFactoryInfo, flags) == 448, "PFactoryInfo.flags");

VST3_STATIC_ASSERT(sizeof(Vst3PClassInfo) == 116, "PClassInfo size");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfo, cardinality) == 16, "PClassInfo.cardinality");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfo, category) == 20, "PClassInfo.category");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfo, name) == 52, "PClassInfo.name");

VST3_STATIC_ASSERT(sizeof(Vst3PClassInfo2) == 440, "PClassInfo2 size");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfo2, classFlags) == 116, "PClassInfo2.classFlags");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfo2, subCategories) == 120, "PClassInfo2.subCategories");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfo2, vendor) == 248, "PClassInfo2.vendor");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfo2, version) == 312, "PClassInfo2.version");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfo2, sdkVersion) == 376, "PClassInfo2.sdkVersion");

VST3_STATIC_ASSERT(sizeof(Vst3PClassInfoW) == 696, "PClassInfoW size");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfoW, cardinality) == 16, "PClassInfoW.cardinality");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfoW, category) == 20, "PClassInfoW.category");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfoW, name) == 52, "PClassInfoW.name");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfoW, classFlags) == 180, "PClassInfoW.classFlags");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfoW, subCategories) == 184, "PClassInfoW.subCategories");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfoW, vendor) == 312, "PClassInfoW.vendor");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfoW, version) == 440, "PClassInfoW.version");
VST3_STATIC_ASSERT(offsetof(Vst3PClassInfoW, sdkVersion) == 568, "PClassInfoW.sdkVersion");

/* IPluginFactory2 and 3 extend IPluginFactory, so each table repeats its
 * parent's slots first and a version-3 table also serves the older IIDs. */
typedef struct Vst3IPluginFactoryVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*getFactoryInfo)(void* self, Vst3PFactoryInfo* info);
  /* 4 */ int32_t (*countClasses)(void* self);
  /* 5 */ tresult (*getClassInfo)(void* self, int32_t index, Vst3PClassInfo* info);
  /* cid and iid point to 16 raw bytes each, not text. */
  /* 6 */ tresult (*createInstance)(void* self, const char* cid, const char* iid, void** obj);
} Vst3IPluginFactoryVtbl;

/* getClassInfo2 comes after the seven inherited slots. Placed earlier, it would shift
   createInstance for a host that knows just the first version. */
typedef struct Vst3IPluginFactory2Vtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*getFactoryInfo)(void* self, Vst3PFactoryInfo* info);
  /* 4 */ int32_t (*countClasses)(void* self);
  /* 5 */ tresult (*getClassInfo)(void* self, int32_t index, Vst3PClassInfo* info);
  /* 6 */ tresult (*createInstance)(void* self, const char* cid, const char* iid, void** obj);
  /* 7 */ tresult (*getClassInfo2)(void* self, int32_t index, Vst3PClassInfo2* info);
} Vst3IPluginFactory2Vtbl;

/* An index must mean the same class in getClassInfo, getClassInfo2 and getClassInfoUnicode,
   because a host may read whichever record it supports and then create the object by its cid. */
typedef struct Vst3IPluginFactory3Vtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*getFactoryInfo)(void* self, Vst3PFactoryInfo* info);
  /* 4 */ int32_t (*countClasses)(void* self);
  /* 5 */ tresult (*getClassInfo)(void* self, int32_t index, Vst3PClassInfo* info);
  /* 6 */ tresult (*createInstance)(void* self, const char* cid, const char* iid, void** obj);
  /* 7 */ tresult (*getClassInfo2)(void* self, int32_t index, Vst3PClassInfo2* info);
  /* 8 */ tresult (*getClassInfoUnicode)(void* self, int32_t index, Vst3PClassInfoW* info);
  /* 9 */ tresult (*setHostContext)(void* self, Vst3FUnknown* context);
} Vst3IPluginFactory3Vtbl;

typedef struct Vst3IPluginFactory {
  const Vst3IPluginFactoryVtbl* vtbl;
} Vst3IPluginFactory;

typedef struct Vst3IPluginFactory2 {
  const Vst3IPluginFactory2Vtbl* vtbl;
} Vst3IPluginFactory2;

typedef struct Vst3IPluginFactory3 {
  const Vst3IPluginFactory3Vtbl* vtbl;
} Vst3IPluginFactory3;

VST3_STATIC_ASSERT(sizeof(Vst3IPluginFactoryVtbl) == 7 * sizeof(void*), "IPluginFactory has 7 slots");
VST3_STATIC_ASSERT(sizeof(Vst3IPluginFactory2Vtbl) == 8 * sizeof(void*), "IPluginFactory2 has 8 slots");
VST3_STATIC_ASSERT(sizeof(Vst3IPluginFactory3Vtbl) == 10 * sizeof(void*), "IPluginFactory3 has 10 slots");
/* createInstance must sit at the same position in all three tables, since a caller holding the
   version 1 type reaches it through slot 6. */
VST3_STATIC_ASSERT(offsetof(Vst3IPluginFactory3Vtbl, createInstance) == 6 * sizeof(void*), "createInstance is slot 6");
VST3_STATIC_ASSERT(offsetof(Vst3IPluginFactory3Vtbl, setHostContext) == 9 * sizeof(void*), "setHostContext is slot 9");

#ifdef __cplusplus
}
#endif

#endif

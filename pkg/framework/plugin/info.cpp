/*
 * Checks that a plug-in has an ID and hashes that ID into its class ID; equal ID text gives equal
 * bytes.
 */
#include "pkg/framework/plugin/info.hpp"

#include <md5.h>

#include "pkg/framework/editor/editor.hpp"

namespace marlin::framework::plugin {

errors::Error Info::ValidateUID() const {
  if (ID.empty()) return errors::New("plugin ID cannot be empty");
  return {};
}

ClassID Info::generateDeterministicUID() const {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, reinterpret_cast<const uint8_t*>(ID.data()), ID.size());
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &ctx);
  ClassID cid;
  for (size_t i = 0; i < cid.size(); ++i) cid[i] = digest[i];
  // Keeps the low four bits and makes the high four 4: 0xAB becomes 0x4B.
  cid[6] = static_cast<unsigned char>((cid[6] & 0x0F) | 0x40);
  // Forces the top two bits to binary 10: 0xFF becomes 0xBF.
  cid[8] = static_cast<unsigned char>((cid[8] & 0x3F) | 0x80);
  return cid;
}

std::unique_ptr<editor::EditorView> Plugin::CreateEditor(const editor::EditorContext&) { return nullptr; }

}  // namespace marlin::framework::plugin

// Office files saved with a password: Word, Excel and PowerPoint then write no ZIP package at
// all, but an OLE compound file (the container of the legacy binary formats) whose stream
// EncryptedPackage holds the encrypted package. Told apart so that the refusal can say why.
#pragma once

#include <string_view>

namespace tovalen {

// The sentence added to the reader's "not a zip archive" for such a file.
inline constexpr std::string_view kEncryptedOfficeNote =
    "（这是设有打开密码或已加密的 Office 文件，内容在 OLE 容器的 EncryptedPackage 中；请先在 Office 中取消密码再打开）";

// True when `bytes` are an OLE compound file whose directory names a stream EncryptedPackage.
// Reads only the header, the allocation table and the directory; a damaged container is
// simply not one.
bool is_encrypted_office_file(std::string_view bytes);

}  // namespace tovalen

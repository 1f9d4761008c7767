#pragma once
// The product download: products with their unit, package barcodes and
// photos, from "Produto/Produto" (pages of 2000, only "sucesso" answers
// stored, re-login restarts the download).
//
// Rules of this resource:
//  - the nested "produto_unidade" object is stored before its product, the
//    "produto_pacote_barra" and "produto_foto" arrays after it;
//  - a null or missing "pro_qtde_filhos" stores 0;
//  - a photo whose stored "prf_foto_path" changed has its old file removed
//    from the folder "produto_fotos" of the program folder (a name that is
//    not a plain file name there removes nothing: the path comes from the
//    service);
//  - after every page, products whose type code is not 00, 04, 05 or 09, or
//    whose "pro_tipo" is "C", are deleted (while foreign keys are off, so the
//    rows that refer to them stay).
#include "sync/downloadclient.h"

namespace zk::sync {

class TProduto : public DownloadClient
{
public:
    using DownloadClient::DownloadClient;

    static const DownloadRoute& route();
    // The folder of downloaded product photos.
    static QString pastaFotos();

    RunResult get();
};

} // namespace zk::sync

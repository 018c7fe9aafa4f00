/*
 * Holds each interface language's texts and layout, one row per language in Language's order, and
 * finds a language's row. A row gives, in this order, its stored code, the pickers' titles, the
 * tab, button and label captions, and the file-name boxes' left edge and width. After these come
 * the operations' messages in MessageId order and the notes in NoteId order. Rows are built at
 * compile time from string literals, so their pointers stay valid for the whole run.
 */
#include "LanguageTable.h"

namespace zanfo {

// The success and refusal texts carry their runs of spaces: they centre the words
// in the message boxes, and every space belongs to the text.
const std::array<LanguageTexts, 3> LanguageTable = {{
    {"1", "Select File", "Open File", "File", "Languages", "About", "New File", "Open File",
     "Codify File", "Decodify File", "Input File", "Output File", 65, 605,
     {
         "The files is equals",
         "Unable to open the file to be codified",
         "Type the Password",
         "               File Codified               ",
         "Unable to open the file to be decoded",
         "Type the Password",
         "              Password Incorrect             ",
         "             File Decoded             ",
     },
     {
         "Saved as %1",
         "The earlier file is in the Trash.",
         "Other links to the earlier file keep its old content.",
         "%1 cannot go to the Trash. Replace it for good?",
         "Drop one file at a time.",
     }},
    {"2", "Seleccionar Archivo", "Abrir Archivo", "Archivo", "Idiomas", "Sobre", "Nuevo Archivo",
     "Abrir Archivo", "Codificar Archivo", "Decodificar Archivo", "Archivo de Entrada",
     "Archivo de Salida", 110, 560,
     {
         "Los archivos são iguais",
         "Incapaz de abrir lo archivo para ser codificado",
         "Digite la Seña",
         "               Archivo Codificado               ",
         "Incapaz de abrir lo archivo para ser decodificado",
         "Digite la Seña",
         "              Seña Incorrecta             ",
         "              Archivo Decodificado             ",
     },
     {
         "Guardado como %1",
         "El archivo anterior está en la Papelera.",
         "Otros enlaces al archivo anterior conservan su contenido antiguo.",
         "%1 no puede ir a la Papelera. ¿Reemplazarlo para siempre?",
         "Suelte un archivo a la vez.",
     }},
    {"3", "Selecionar Arquivo", "Abrir Arquivo", "Arquivo", "Idiomas", "Sobre", "Novo Arquivo",
     "Abrir Arquivo", "Codificar Arquivo", "Decodificar Arquivo", "Arquivo de Entrada",
     "Arquivo de Saída", 110, 560,
     {
         "Os arquivos são iguais",
         "Incapaz de abrir o arquivo para ser codificado",
         "Digite a Senha",
         "               Arquivo Codificado               ",
         "Incapaz de abrir o arquivo para ser decodificado",
         "Digite a Senha",
         "             Senha Incorreta             ",
         "               Arquivo Decodificado               ",
     },
     {
         "Salvo como %1",
         "O arquivo anterior está na Lixeira.",
         "Outros links para o arquivo anterior mantêm o conteúdo antigo.",
         "%1 não pode ir para a Lixeira. Substituí-lo para sempre?",
         "Solte um arquivo de cada vez.",
     }},
}};

// Returns the row for a language by taking the enum's number less one: English 1 gives row 0,
// Spanish 2 gives row 1, Portuguese 3 gives row 2.
const LanguageTexts& TextsOf(Language language)
{
    // The precondition is that language is one of the three values; the index is not checked.
    return LanguageTable[static_cast<int>(language) - 1];
}

}  // namespace zanfo

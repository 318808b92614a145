// SPDX-License-Identifier: MIT
#include "training/ProgramGuide.h"

namespace training {

// Builds the help page as one constant HTML string: a table of controls, then paragraphs on the
// shortcuts and on missing sound. TForm2 hands the result to platform::AddHelpKey in its
// constructor. Nothing here is computed: captions, verdict words and the choice of sets are
// repeated by hand, so a change such as a new word for "Certo" in TForm2::FormKeyPress has to be
// made here as well.
QString ProgramGuideHtml() {
    // Adjacent literals join with no separator, so a piece that breaks off between words must keep
    // its trailing space: "o campo " and "Morse" would otherwise run together. The text is markup,
    // so a literal < or & would have to be written as an entity.
    return QStringLiteral(
        "<h1>QUIVEL - código Morse</h1>"
        "<table border=\"1\" cellpadding=\"4\" cellspacing=\"0\">"
        "<tr><th>Controle</th><th>O que faz</th></tr>"
        "<tr><td><b>Texto</b></td><td>Texto comum. A cada tecla que muda o texto, o campo "
        "Morse passa a ser a tradução do texto inteiro.</td></tr>"
        "<tr><td><b>Morse</b></td><td>Pontos <tt>.</tt>, traços <tt>_</tt> e espaços: um "
        "espaço separa letras, dois separam palavras. O Texto acompanha.</td></tr>"
        "<tr><td><b>Chave</b></td><td>Segure qualquer tecla aqui para transmitir: um toque de "
        "20 a 249 ms é ponto, de 250 ms ou mais é traço; uma pausa de 250 ms ou mais separa "
        "letras. Backspace apaga o último caractere do campo Morse, Espaço separa palavras, "
        "Delete apaga os dois campos; só Tab e Shift+Tab levam o foco adiante.</td></tr>"
        "<tr><td><b>ms</b></td><td>Duração de um ponto, em milissegundos (100 de início). Um "
        "traço dura três pontos.</td></tr>"
        "<tr><td><b>Frequência (Hz)</b></td><td>Altura do tom, de 20 a 20000 Hz (800 de "
        "início).</td></tr>"
        "<tr><td><b>Som</b></td><td>Toca o campo Morse; um segundo toque para o som.</td></tr>"
        "<tr><td><b>Treino</b></td><td>Abre o treino: um caractere é tocado e você digita qual "
        "foi. \"Certo\" passa ao próximo, \"Errado\" toca o mesmo de novo, \"Não sei\" mostra "
        "a resposta. Escolha letras, letras e números, ou tudo com pontuação.</td></tr>"
        "</table>"
        "<h2>Atalhos</h2>"
        "<p><b>Alt+S</b> Som, <b>Alt+T</b> Treino, <b>Enter</b> Som (ou Treino, se ele tiver o "
        "foco), <b>Esc</b> fecha o treino. <b>Ctrl+Z</b> num campo desfaz a tradução que o "
        "reescreveu; <b>Ctrl+Shift+Z</b> ou <b>Ctrl+Y</b> refaz. <b>F1</b> abre esta "
        "ajuda.</p>"
        "<p>Sem servidor de som, uma linha na janela diz \"Sem som\" até o som voltar.</p>");
}

} // namespace training

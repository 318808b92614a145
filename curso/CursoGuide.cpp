// SPDX-License-Identifier: MIT
#include "curso/CursoGuide.h"

namespace curso {

// The text is written by hand and repeats facts kept elsewhere, so a change there needs one here.
// The shortcuts are the letters after "&" in the captions of CursoWindow (Alt+O from "C&orrigir",
// Alt+G from "Pro&gresso"), the three times of "Ouvir a lição" are the constant Times in
// ListenToNextCharacter(), and the 90 % is the pass mark that Correct() applies. CursoWindow hands
// the result to its help key once, in its constructor.
QString CursoGuideHtml() {
    // The pieces are joined into one literal with nothing between them, so a sentence that runs on
    // needs its space before the closing quote. The &nbsp; entities keep a number and its unit on
    // one line. Names in bold are those of the controls without their access letters, so that a
    // learner can find them in the window.
    return QStringLiteral(
        "<h1>QUIVEL Curso</h1>"
        "<p>Ensina a receber e a transmitir Morse pelo método Koch: a lição 1 tem K e M, e "
        "cada lição copiada com 90&nbsp;% ou mais acrescenta um caractere.</p>"
        "<h2>Receber (Alt+R)</h2>"
        "<ul><li>Escolha a <b>lição</b>, a <b>velocidade</b> em palavras por minuto (PPM), a "
        "<b>velocidade efetiva</b> (espaçamento Farnsworth), o <b>tom</b>, a "
        "<b>duração</b> e o <b>conteúdo</b>: grupos de cinco, palavras, indicativos ou "
        "QSOs.</li>"
        "<li><b>Começar</b> (Alt+C) toca a rodada; digite o que ouvir em <b>Sua cópia</b> "
        "(Alt+S). Um caractere que você ouviu mas não entendeu, marque com <b>?</b>: conta "
        "como não copiado, não como confundido com outro.</li>"
        "<li><b>Corrigir</b> (Alt+O): o veredito vem primeiro, depois o que foi enviado sobre "
        "o que você copiou, com os erros marcados.</li>"
        "<li><b>Ouvir a lição</b> (Alt+I) toca cada caractere da lição três vezes, "
        "mostrando-o.</li>"
        "<li><b>Condições da banda</b>: ruído, desvanecimento, outras estações (QRM), "
        "estática (QRN) e tom variável.</li>"
        "<li><b>Pile-up</b> (Alt+U): várias estações chamam ao mesmo tempo; digite o "
        "indicativo de uma e tecle Enter.</li>"
        "<li><b>Exportar áudio</b> (Alt+X) grava Morse num arquivo MP3, Ogg, Opus, FLAC ou "
        "WAV.</li></ul>"
        "<h2>Transmitir (Alt+T)</h2>"
        "<p>Transmita o texto mostrado com o foco no <b>Manipulador</b> (Alt+M): qualquer "
        "tecla como chave reta, ou as pás de um manipulador iâmbico (modos A e B): Z e X, "
        "[ e ]. Um adaptador USB de manipulador no modo teclado funciona como vem: Ctrl "
        "esquerdo é a chave reta e a pá do ponto, Ctrl direito a pá do traço. Para usar "
        "outras teclas, clique em <b>Tecla do ponto</b>, <b>Tecla do traço</b> ou <b>Tecla "
        "da chave reta</b> e pressione a tecla desejada; a escolha fica guardada.</p>"
        "<p>Repiques de contato são ignorados: uma interrupção de menos de 10&nbsp;ms "
        "durante um toque não o interrompe, e um toque de menos de 10&nbsp;ms não conta "
        "como sinal. Na leitura, uma interrupção muito mais curta que o seu ponto também é "
        "tomada como repique.</p><p>"
        "<b>Avaliar</b> (Alt+A) mostra o que o curso leu, a razão traço/ponto e os espaços; "
        "<b>Novo texto</b> (Alt+N) sorteia outro.</p>"
        "<h2>Progresso (Alt+G)</h2>"
        "<p>As notas num gráfico, os caracteres fracos, as confusões mais comuns e o "
        "histórico em CSV. O progresso é guardado a cada mudança.</p>"
        "<p><b>F1</b> abre esta ajuda; <b>Esc</b> a fecha.</p>");
}

} // namespace curso

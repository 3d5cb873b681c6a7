window.quilloraEngine = "https://html.duckduckgo.com/html/?q={q}";
